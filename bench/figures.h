// figures: what the benchmarks tell of a set of timings: the middle and other ranks.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// The middle of `values` (of an even number, the upper of the two in the middle).
inline double Middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The smallest of `values` that `fraction` of them are at most: the 90th percentile for 0.9, the
// largest for 1, the smallest for 0.
inline double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

}  // namespace bench
