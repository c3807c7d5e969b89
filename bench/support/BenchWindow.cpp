// BenchWindow.cpp: the benchmarks' shared headless window.
#include "BenchWindow.h"

#include <memory>
#include <string>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "support/ccMemoryTuning.h"

namespace {

// Opens one headless GL window on demand and sets the viewport and projection a frame starts from.
// The order inside the opening matters: the context is made current first, then the extensions are
// loaded through loadProc, and the GPU queries and renderer settings follow. benchOrthoFrame
// issues GL calls itself, so benchWindow must have succeeded before it.
void* loadProc(const char* name, void* user) { return static_cast<PlatformWindow*>(user)->glProc(name); }

}  // namespace

PlatformWindow* benchWindow(int width, int height) {
    // The static's initializer runs once, so a failed opening is kept as well: later calls return
    // the same null instead of trying again.
    static std::unique_ptr<PlatformWindow> window = [width, height] {
        // As the application object does at start-up (the earlier the better).
        ccTuneMemoryAllocator();
        PlatformWindowConfig config;
        config.width = width;
        config.height = height;
        config.headless = true;
        config.depthBits = 24;
        config.stencilBits = 8;
        std::string error;
        std::unique_ptr<PlatformWindow> made = openPlatformWindow(config, error);
        if (made) {
            made->makeCurrent();
            ccLoadGLExtensions(loadProc, made.get());
            CCConfiguration::sharedConfiguration()->gatherGPUInfo();
            // As the application does once its view is made.
            ccQuadQueueSuitRenderer();
            CCPoolManager::sharedPoolManager()->push();
            CCDirector::sharedDirector()->setWinSize(CCSize(width, height));
        }
        return made;
    }();
    return window.get();
}

void benchOrthoFrame(int width, int height) {
    glViewport(0, 0, width, height);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, width, 0, height, -1024, 1024);
    kmGLMultMatrix(&ortho);
    // Leaves modelview as the current stack, so the transforms that follow do not alter the
    // projection.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}
