#include "PageFileNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

double PageFileNumbers::readFloat(const QStringRef &s)
{
    const int n = s.size();
    char buf[48];
    if (n > 0 && n < int(sizeof buf)) {
        const QChar *c = s.unicode();
        int i = 0;
        auto digits = [&] {
            const int from = i;
            while (i < n && c[i].unicode() >= '0' && c[i].unicode() <= '9') {
                buf[i] = char(c[i].unicode());
                ++i;
            }
            return i - from;
        };
        if (c[0].unicode() == '-')
            buf[i++] = '-';
        const int first = i;
        bool plain = digits() > 0 && !(c[first].unicode() == '0' && i - first > 1);
        if (plain && i < n && c[i].unicode() == '.') {
            buf[i++] = '.';
            plain = digits() > 0;
        }
        if (plain && i < n && (c[i].unicode() == 'e' || c[i].unicode() == 'E')) {
            buf[i] = char(c[i].unicode());
            ++i;
            if (i < n && (c[i].unicode() == '-' || c[i].unicode() == '+')) {
                buf[i] = char(c[i].unicode());
                ++i;
            }
            plain = digits() > 0;
        }
        if (plain && i == n) {
            double d = 0;
            const std::from_chars_result r = std::from_chars(buf, buf + n, d);
            if (r.ec == std::errc() && r.ptr == buf + n && std::fabs(d) <= double(std::numeric_limits<float>::max())) {
                const float f = float(d);
                // A value that only a double holds falls to Qt, which tells it apart.
                if (f != 0 || d == 0)
                    return double(f);
            }
        }
    }
    return double(s.toFloat());
}

bool PageFileNumbers::inRange(double v, double bound)
{
    return std::isfinite(v) && std::fabs(v) <= bound; // NaN fails both
}
