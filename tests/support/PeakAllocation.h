// PeakAllocation.h: the most heap memory held at once while a piece of code
// runs, counted through the sanitizer allocator's malloc and free hooks (every
// thread, libraries included). Without the sanitizer runtime there is nothing
// to count with: available() is false and tests skip.
#ifndef TESTS_SUPPORT_PEAKALLOCATION_H
#define TESTS_SUPPORT_PEAKALLOCATION_H

#include <atomic>
#include <cstddef>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
}

namespace peak_allocation {

struct Counters {
    std::atomic<bool> active{false};
    std::atomic<long long> current{0};
    std::atomic<long long> peak{0};
    std::atomic<long long> total{0};  // every block allocated, freed or not
};

inline Counters& counters() {
    static Counters c;
    return c;
}

inline void onMalloc(const volatile void*, size_t size) {
    Counters& c = counters();
    if (!c.active.load(std::memory_order_relaxed)) return;
    c.total.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    const long long now = c.current.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long seen = c.peak.load();
    while (now > seen && !c.peak.compare_exchange_weak(seen, now)) {
    }
}

inline void onFree(const volatile void* p) {
    Counters& c = counters();
    if (p == nullptr || !c.active.load(std::memory_order_relaxed)) return;
    c.current.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}

inline bool available() {
    return __sanitizer_install_malloc_and_free_hooks != nullptr &&
           __sanitizer_get_allocated_size != nullptr;
}

// Once per process: the sanitizer calls every hook installed, so a second
// installation would count each block twice.
inline void installHooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void)installed;
}

// Runs f and answers the peak, in bytes, of what was allocated after it began
// and not yet freed. (Blocks from before that f frees count against it, so the
// figure never overstates.) Needs available().
template <typename F>
long long measure(F&& f) {
    installHooks();
    Counters& c = counters();
    c.current = 0;
    c.peak = 0;
    c.active = true;
    f();
    c.active = false;
    return c.peak.load();
}

// Runs f and answers how many bytes it allocated in all, whatever it freed
// again: the work of a piece of code that builds and drops copies as it goes
// shows here where its peak may not. Needs available().
template <typename F>
long long measureTotal(F&& f) {
    installHooks();
    Counters& c = counters();
    c.total = 0;
    c.active = true;
    f();
    c.active = false;
    return c.total.load();
}

// What a record of `names` names of `length` characters holds: the characters
// and a node of the container that keeps each. Bounds on such records are
// counted in names, so that they do not depend on the length of the names'
// folder (under the test's private folder, as long as TMPDIR makes it).
inline long long namesWorth(long long names, std::size_t length) {
    return names * (static_cast<long long>(length) + 96);
}

}  // namespace peak_allocation

#endif  // TESTS_SUPPORT_PEAKALLOCATION_H
