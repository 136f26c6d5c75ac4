#pragma once

#include <algorithm>
#include <sys/resource.h>
#include <vector>

// What the media benches measure with.
namespace BenchStats {

// CPU seconds (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN so far.
inline double cpuSeconds(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The value below which the share (0..1) of the values lie; 0 without values.
inline double at(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(share * double(v.size())))];
}

} // namespace BenchStats
