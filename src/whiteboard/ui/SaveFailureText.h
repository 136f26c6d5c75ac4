#pragma once

#include <QString>

class WriteFailure;

// What the teacher is told of a save that failed: a subject naming the cause and a message that
// says where, and what to do.
class SaveFailureText
{
public:
    SaveFailureText() = delete;

    static QString subject(const WriteFailure &failure);
    static QString message(const WriteFailure &failure);
};
