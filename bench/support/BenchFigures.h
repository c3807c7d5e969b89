// BenchFigures.h: how the benchmarks reduce what they time to the figures they
// report.
#ifndef BENCH_SUPPORT_BENCHFIGURES_H
#define BENCH_SUPPORT_BENCHFIGURES_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

class CCNode;

// The middle value of v (the upper middle one of an even count); 0 when v is
// empty.
double median(std::vector<double> v);

// The drawn frames of a benchmark, timed the one way the drawing benchmarks
// compare: the engine's share runs from the frame's start until its draws are
// submitted, GL's from there until GL has finished them.
class BenchFrameTimes {
public:
    // One frame: step() (whatever the frame moves on, also timed on its own),
    // then root visited from a cleared frame, its draw calls counted, and GL
    // finished.
    template <typename Step>
    void frame(CCNode* root, Step&& step) {
        const Clock::time_point start = Clock::now();
        step();
        draw(root, start, Clock::now());
    }

    // Per frame over the state's iterations: engine_ms and gl_ms.
    void report(benchmark::State& state) const;

    // Seconds over all frames that the steps took.
    double stepSeconds() const { return m_stepSeconds; }
    // The draw calls of the last frame.
    unsigned int draws() const { return m_draws; }

private:
    using Clock = std::chrono::steady_clock;

    void draw(CCNode* root, Clock::time_point start, Clock::time_point stepped);

    double m_stepSeconds = 0;
    double m_engineSeconds = 0;
    double m_glSeconds = 0;
    unsigned int m_draws = 0;
};

#endif
