// BenchFigures.cpp: the figures the benchmarks report.
#include "BenchFigures.h"

#include <algorithm>

#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "platform/CCGL.h"
#include "shaders/ccGLStateCache.h"

// Turns timed work into figures: median reduces a list of samples, while draw adds one frame's
// durations to running totals that report later averages. The averages are per frame only if each
// benchmark iteration draws exactly one frame.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BenchFrameTimes::draw(CCNode* root, Clock::time_point start, Clock::time_point stepped) {
    CCDirector::clearFrame();
    g_uNumberOfDraws = 0;
    root->visit();
    const Clock::time_point submitted = Clock::now();
    // glFinish blocks until GL has completed the submitted work; without it the clock would stop
    // with draws still queued and gl_ms would come out too small.
    glFinish();
    const Clock::time_point finished = Clock::now();
    m_stepSeconds += std::chrono::duration<double>(stepped - start).count();
    m_engineSeconds += std::chrono::duration<double>(submitted - start).count();
    m_glSeconds += std::chrono::duration<double>(finished - submitted).count();
    m_draws = g_uNumberOfDraws;
}

void BenchFrameTimes::report(benchmark::State& state) const {
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = m_engineSeconds * 1000.0 / frames;
    state.counters["gl_ms"] = m_glSeconds * 1000.0 / frames;
}
