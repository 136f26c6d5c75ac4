#pragma once

#include <QtGlobal>

// Whether a media that stopped came to its end or broke off before it: a file cut short or
// damaged stops at its last readable picture, well before the length its header tells.
class PlayEnd
{
public:
    // How far before its length a media may stop and still count as ended (the last
    // picture's time and the length differ by a frame or the last sound).
    static constexpr qint64 kMarginMs = 2000;

    // playedMs: the position reached; lengthMs: the media's length (0 or less: unknown).
    static bool isShort(qint64 playedMs, qint64 lengthMs);
};
