// CCThread.h: what a worker thread creates to get its own autorelease pool. Engine
// objects are made and released on the main thread only, and there are no platform
// objects that need a pool here, so the pool is nothing.
#ifndef ENGINE_PLATFORM_CCTHREAD_H
#define ENGINE_PLATFORM_CCTHREAD_H

class CCThread {
public:
    CCThread() : m_pAutoreasePool(nullptr) {}
    ~CCThread() {}

    void createAutoreleasePool() {}

private:
    void* m_pAutoreasePool;
};

#endif
