// BenchFigures.cpp: the figures the benchmarks report.
#include "BenchFigures.h"

#include <algorithm>

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
