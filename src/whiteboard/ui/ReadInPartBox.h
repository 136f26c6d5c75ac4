#pragma once

#include <QStringList>

// The box that tells the teacher which pages were read in part.
class ReadInPartBox
{
public:
    static void tell(const QStringList &pages);
};
