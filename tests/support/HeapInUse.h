// HeapInUse.h: the bytes the process holds on its heap now, every thread's and the
// libraries' included: the sanitizer allocator's count when a sanitizer runs (its
// header is not always installed), else the C library's.
#ifndef TESTS_SUPPORT_HEAPINUSE_H
#define TESTS_SUPPORT_HEAPINUSE_H

#include <malloc.h>

#include <cstddef>

extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

inline std::size_t heapBytesInUse() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#endif  // TESTS_SUPPORT_HEAPINUSE_H
