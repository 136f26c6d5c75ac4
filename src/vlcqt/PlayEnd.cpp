#include "PlayEnd.h"

bool PlayEnd::isShort(qint64 playedMs, qint64 lengthMs)
{
    return lengthMs > 0 && playedMs < lengthMs - kMarginMs;
}
