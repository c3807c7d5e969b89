// CCApplication.cpp: the application object and the run loop of the display link.
#include "platform/CCApplication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "platform/CCDirectorCaller.h"
#include "platform/EAGLView.h"
#include "platform/InputRecorder.h"
#include "platform/InputScript.h"
#include "support/ccMemoryTuning.h"

namespace {

CCApplication* s_sharedApplication = nullptr;

// Whether the game ended the director: its next pass purges it instead of drawing.
bool directorIsEnding() {
    const CCDirector* director = CCDirector::sharedDirectorIfAny();
    return director != nullptr && director->isEnding();
}

// A start-up script that sets no scene leaves a black window and nothing in
// the log; the first frame is enough to tell.
void reportMissingScene() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr || director->isEnding() || director->getRunningScene() != nullptr) return;
    CCLog("no scene is running after the first frame, so the window stays black: script/Main.lua set none; "
          "give the director its first scene there with CCDirector:sharedDirector():runWithScene(scene)");
}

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
    long frames = 0;  // frames drawn
    const bool wantShot = !options.screenshotPath.empty();
    // The screenshot's result is kept here: the view goes when the director ends.
    bool shotDone = false;
    std::string shotError;
    // The input's screenshots that failed: "file:line: ...".
    std::vector<std::string> inputShotErrors;
    const std::vector<InputEvent> noEvents;
    const std::vector<InputEvent>& events = options.input != nullptr ? options.input->events() : noEvents;
    size_t played = 0;  // events of the input delivered
    // The input's screenshots asked of the view and not yet taken: a run that ends
    // before their frame is drawn never takes them.
    std::vector<const InputEvent*> shotsDue;
    // The game may end the director (popping its last scene, end, endToLua) before
    // the frames asked for are drawn: its next pass purges it, draws nothing, and the
    // run is over. The frame it was ended during is then the last one drawn, and the
    // screenshot is that frame's. endedAt is the number of frames drawn when it was
    // ended (-1: not ended); endedDuringFrame whether it was ended while that frame
    // was being drawn rather than between frames (an input event, before the first).
    long endedAt = -1;
    bool endedDuringFrame = false;
    bool interrupted = false;
    // The view the recorder listens to. It may stop being the shared one when the
    // director ends; whoever opened it keeps it until the run is over.
    EAGLView* recordingView = nullptr;
    if (EAGLView* view = EAGLView::sharedEGLView(); view != nullptr) {
        if (wantShot) view->captureEndingFrame(options.screenshotPath);
        if (options.recorder != nullptr) {
            const std::string size = std::to_string(static_cast<int>(view->frame().size.width)) + "x" +
                                     std::to_string(static_cast<int>(view->frame().size.height));
            options.recorder->note("input recorded in a " + size + " window: replay it at that size (--size " + size +
                                   ")");
            view->setInputRecorder(options.recorder);
            recordingView = view;
        }
    }
    while (!m_quit) {
        EAGLView* view = EAGLView::sharedEGLView();
        if (options.recorder != nullptr) options.recorder->setFrame(frames + 1);
        if (view != nullptr) {
            view->pollEvents();
            if (view->isQuitRequested()) {
                interrupted = true;
                break;
            }
        }
        if (endedAt < 0 && directorIsEnding()) endedAt = frames;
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
        // The input of the frame about to be drawn, after the window's. Its handlers may
        // end the director or close the view, as the window's own input may.
        if (endedAt < 0 && view != nullptr) {
            while (played < events.size() && events[played].frame <= frames + 1) {
                const InputEvent& event = events[played++];
                if (event.kind == InputEvent::Kind::Screenshot) shotsDue.push_back(&event);
                view->playInput(event);
                if (endedAt < 0 && directorIsEnding()) endedAt = frames;
            }
        }
        const bool lastFrame = options.maxFrames > 0 && frames + 1 >= options.maxFrames;
        if (lastFrame && wantShot && view != nullptr && endedAt < 0) view->captureNextFrame(options.screenshotPath);
        if (!caller->tickIfDue(now)) continue;
        // That pass purged the ended director.
        if (endedAt >= 0) break;
        ++frames;
        if (directorIsEnding()) {
            endedAt = frames;
            endedDuringFrame = true;
        }
        if (frames == 1) reportMissingScene();
        if (EAGLView* shown = EAGLView::sharedEGLView(); shown != nullptr) {
            for (const EAGLView::CaptureResult& result : shown->takeCaptureResults()) {
                if (result.tag == 0) {
                    shotDone = true;
                    shotError = result.error;
                    continue;
                }
                shotsDue.erase(std::remove_if(shotsDue.begin(), shotsDue.end(),
                                              [&](const InputEvent* shot) { return shot->line == result.tag; }),
                               shotsDue.end());
                if (!result.error.empty()) {
                    inputShotErrors.push_back(options.input->name() + ":" + std::to_string(result.tag) +
                                              ": screenshot " + result.path + " not written: " + result.error);
                }
            }
        }
        if (lastFrame) break;
    }
    if (options.recorder != nullptr) {
        if (recordingView != nullptr) recordingView->setInputRecorder(nullptr);
        // Input that came after the last frame drawn (the window closed before the next)
        // still reached the game: a replay draws up to its frame to play it.
        const long replay = std::max({frames, options.recorder->lastEventFrame(), 1L});
        options.recorder->note("the run ended after frame " + std::to_string(frames) + "; --frames " +
                               std::to_string(replay) + " replays all its input");
    }

    const bool allFrames = options.maxFrames > 0 && frames >= options.maxFrames;
    std::string of;
    if (options.maxFrames > 0) of = " of the " + std::to_string(options.maxFrames) + " asked for";
    if (endedAt >= 0 && !allFrames) {
        if (endedDuringFrame) {
            std::fprintf(stderr,
                         "engine: the game ended the director (its last scene popped, or end called) during "
                         "frame %ld%s; the run ends with that frame\n",
                         endedAt, of.c_str());
        } else {
            std::fprintf(stderr,
                         "engine: the game ended the director (its last scene popped, or end called) after "
                         "frame %ld%s, between two frames; the run ends\n",
                         endedAt, of.c_str());
        }
    } else if (interrupted && options.maxFrames > 0 && !allFrames) {
        std::fprintf(stderr, "engine: the run was stopped (window closed or interrupted) after frame %ld%s\n", frames,
                     of.c_str());
    }
    if (played < events.size()) {
        const InputEvent& first = events[played];
        const size_t left = events.size() - played;
        std::fprintf(stderr,
                     "engine: %s:%d: %zu event%s of the input (frames %ld to %ld) not played: the run ended after "
                     "frame %ld\n",
                     options.input->name().c_str(), first.line, left, left == 1 ? "" : "s", first.frame,
                     events.back().frame, frames);
    }
    for (const InputEvent* shot : shotsDue) {
        inputShotErrors.push_back(options.input->name() + ":" + std::to_string(shot->line) + ": screenshot " +
                                  shot->text + " not written: frame " + std::to_string(shot->frame) +
                                  " was never drawn (the run ended after frame " + std::to_string(frames) + ")");
    }
    for (const std::string& error : inputShotErrors) std::fprintf(stderr, "engine: %s\n", error.c_str());
    int status = inputShotErrors.empty() ? 0 : 1;
    if (wantShot && (!shotDone || !shotError.empty())) {
        std::string why = shotError;
        if (why.empty()) {
            if (endedAt == 0) {
                why = "the director was ended before the first frame was drawn";
            } else if (endedAt > 0) {
                why = "the director was ended after frame " + std::to_string(endedAt) +
                      " was shown, and no frame was drawn after it";
            } else if (!allFrames) {
                why = "the run stopped after frame " + std::to_string(frames) + of;
            } else {
                why = "no frame was presented";
            }
        }
        std::fprintf(stderr, "engine: screenshot not written: %s\n", why.c_str());
        status = 1;
    }
    return status;
}
