// BenchFigures.h: how the benchmarks reduce what they time to the figures they
// report.
#ifndef BENCH_SUPPORT_BENCHFIGURES_H
#define BENCH_SUPPORT_BENCHFIGURES_H

#include <vector>

// The middle value of v (the upper middle one of an even count); 0 when v is
// empty.
double median(std::vector<double> v);

#endif
