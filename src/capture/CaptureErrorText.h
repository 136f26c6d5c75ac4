#pragma once

#include <QCoreApplication>
#include <QString>

// The text with which a recording that failed while running ends, in the user's language.
inline QString captureAbortText()
{
    return QCoreApplication::translate("CaptureManager", "对不起，录制发生未知错误，已自动结束录制！");
}

// The text with which a recording ends when its file can grow no more (the disk is full),
// naming the file that keeps what was recorded.
inline QString captureNoRoomText(const QString &path)
{
    return QCoreApplication::translate("CaptureManager",
                                       "The disk is full: the recording has ended. What was recorded is kept in:\n%1")
        .arg(path);
}
