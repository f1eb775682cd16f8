#pragma once

// Latency figures shared by the unit benchmarks: median and 99th percentile in microseconds.
#include <algorithm>
#include <chrono>
#include <vector>

namespace benchstats {

inline double micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
inline double microsSince(std::chrono::steady_clock::time_point start) { return micros(std::chrono::steady_clock::now() - start); }

struct Stats {
    double median = 0;
    double p99 = 0;
};

inline Stats stats(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, (v.size() * 99) / 100)]};
}

inline double median(std::vector<double> v) { return stats(std::move(v)).median; }

}  // namespace benchstats
