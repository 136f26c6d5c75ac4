#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

// The box that tells the teacher which pages are shown in part, and what becomes of them.
class ReadInPartBox
{
public:
    struct Pages
    {
        // Pages that keep what they cannot show in their files, saved with it.
        QStringList kept;
        // Pages whose files stay as they are, each with the page that takes what is drawn on it.
        QList<QPair<QString, QString>> beside;
        // Cloud pages (a day of Mine): they stay as they are, what is changed on them is saved
        // as a new page of their day.
        QStringList cloud;
    };
    static void tell(const Pages &pages);
    // Cloud pages shown in part.
    static void tellCloud(const QStringList &pages);
};
