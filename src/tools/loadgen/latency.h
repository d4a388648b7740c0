#pragma once
// What the load generator's reports are measured with: a microsecond steady clock and
// the percentiles of a sorted list of latencies.

#include <chrono>
#include <cstdint>
#include <vector>

namespace loadgen {

inline int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The q-quantile (0 to 1) of latencies in microseconds, sorted ascending, in milliseconds;
// 0 for none.
inline double Percentile(const std::vector<uint32_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))] / 1000.0;
}

}  // namespace loadgen
