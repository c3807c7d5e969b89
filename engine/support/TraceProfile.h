// TraceProfile.h: the profile of a run (game --profile FILE): spans of what each
// frame did and counters of what it drew, written as trace-event JSON, the format
// common trace viewers open. Off, every hook is the test of one flag.
#ifndef ENGINE_SUPPORT_TRACEPROFILE_H
#define ENGINE_SUPPORT_TRACEPROFILE_H

#include <cstddef>
#include <string>

class TraceProfile {
public:
    // Opens (empties) the file and starts writing events; false with error saying
    // why when it cannot be written, or another run of the game writes it.
    static bool start(const std::string& path, std::string& error);
    // Ends the file's JSON and closes it; false with error when a write failed.
    // Nothing to do when not started.
    static bool stop(std::string& error);
    static bool isOn() { return s_on; }
    // For the fatal-signal handler: writes the events recorded so far (the spans of
    // frames not finished are lost) and ends the JSON, with calls safe in a signal
    // handler. Nothing to do when not started.
    static void finishAfterCrash();

    // Microseconds on the monotonic clock (never the stepped game clock: a span
    // is how long the work took).
    static double nowMicros();
    // A finished span, from startMicros to now.
    static void span(const char* name, double startMicros);
    static void span(const std::string& name, double startMicros);
    // The counters at the end of a frame.
    static void frameCounters(unsigned int drawCalls, unsigned int quads);

    // The script engine's heap in bytes, asked at the end of each profiled frame
    // (null: no script engine).
    static void setScriptHeapProbe(std::size_t (*probe)());

private:
    static bool s_on;
};

// A span over the scope it lives in, written when the profile is on.
class TraceSpan {
public:
    explicit TraceSpan(const char* name) : m_name(name), m_start(TraceProfile::isOn() ? TraceProfile::nowMicros() : -1) {}
    ~TraceSpan() {
        if (m_start >= 0) TraceProfile::span(m_name, m_start);
    }
    TraceSpan(const TraceSpan&) = delete;
    TraceSpan& operator=(const TraceSpan&) = delete;

private:
    const char* m_name;
    double m_start;
};

#endif
