#pragma once

#include <QString>

// The fixed text with which a recording that failed while running ends.
inline QString captureAbortText()
{
    return QString::fromUtf8("对不起，录制发生未知错误，已自动结束录制！");
}
