// CCApplication.cpp: the application object and the run loop of the display link.
#include "platform/CCApplication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/ccMacros.h"
#include "platform/CCDirectorCaller.h"
#include "platform/EAGLView.h"
#include "support/ccMemoryTuning.h"

namespace {

CCApplication* s_sharedApplication = nullptr;

[[noreturn]] void fatal(const char* assertion) {
    CCLog("Assert failed: %s", assertion);
    std::abort();
}

}  // namespace

CCApplication::CCApplication() : m_quit(false) {
    if (s_sharedApplication != nullptr) fatal("! sm_pSharedApplication");
    // The first thing a program does, before the window and the driver allocate.
    ccTuneMemoryAllocator();
    s_sharedApplication = this;
}

CCApplication::~CCApplication() {
    if (s_sharedApplication != this) fatal("this == sm_pSharedApplication");
    s_sharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() {
    if (s_sharedApplication == nullptr) fatal("sm_pSharedApplication");
    return s_sharedApplication;
}

bool CCApplication::hasSharedApplication() { return s_sharedApplication != nullptr; }

int CCApplication::run() {
    if (applicationDidFinishLaunching()) CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void CCApplication::setAnimationInterval(double interval) {
    if (!CCDirectorCaller::checkAnimationInterval(interval, "CCApplication::setAnimationInterval")) return;
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

std::string CCApplication::languageCodeOf(const char* locale) {
    if (locale == nullptr) return "";
    std::string code;
    for (const char* p = locale; *p != '\0' && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p) {
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return code;
}

ccLanguageType CCApplication::languageOfCode(const std::string& code) {
    static const struct {
        const char* code;
        ccLanguageType language;
    } kLanguages[] = {
        {"zh", kLanguageChinese},    {"en", kLanguageEnglish},   {"fr", kLanguageFrench},
        {"it", kLanguageItalian},    {"de", kLanguageGerman},    {"es", kLanguageSpanish},
        {"ru", kLanguageRussian},    {"ko", kLanguageKorean},    {"ja", kLanguageJapanese},
        {"hu", kLanguageHungarian},  {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    for (const auto& entry : kLanguages) {
        if (code == entry.code) return entry.language;
    }
    return kLanguageEnglish;
}

ccLanguageType CCApplication::getCurrentLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return languageOfCode(languageCodeOf(value));
    }
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform() { return kTargetLinux; }

int CCApplication::runLoop(const CCRunLoopOptions& options) {
    m_quit = false;
    long frames = 0;
    bool screenshotFailed = false;
    bool screenshotRequested = false;
    while (!m_quit) {
        EAGLView* view = EAGLView::sharedEGLView();
        if (view != nullptr) {
            view->pollEvents();
            if (view->isQuitRequested()) break;
        }
        // The director ended (its view's end destroyed the link), or the launch failed.
        if (!CCDirectorCaller::exists()) break;
        CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
        if (!caller->isActive()) break;

        const double now = CCDirectorCaller::now();
        if (now < caller->nextTickTime()) {
            // Wake for the tick, but look at the window's events at least every 5 ms.
            const double wait = std::min(caller->nextTickTime() - now, 0.005);
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            continue;
        }
        const bool lastFrame = options.maxFrames > 0 && frames + 1 >= options.maxFrames;
        if (lastFrame && !options.screenshotPath.empty() && view != nullptr) {
            view->captureNextFrame(options.screenshotPath);
            screenshotRequested = true;
        }
        if (!caller->tickIfDue(now)) continue;
        ++frames;
        if (lastFrame) {
            if (screenshotRequested) {
                EAGLView* shown = EAGLView::sharedEGLView();
                if (shown == nullptr || !shown->lastCaptureDone() ||
                    !shown->lastCaptureError().empty()) {
                    std::fprintf(stderr, "engine: screenshot not written: %s\n",
                                 shown != nullptr && !shown->lastCaptureError().empty()
                                     ? shown->lastCaptureError().c_str()
                                     : "no frame was presented");
                    screenshotFailed = true;
                }
            }
            break;
        }
    }
    return screenshotFailed ? 1 : 0;
}
