// CCApplication.cpp: the application object and the run loop of the display link.
#include "platform/CCApplication.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCTime.h"
#include "platform/EAGLView.h"
#include "platform/InputExpectations.h"
#include "platform/InputPlayback.h"
#include "platform/InputRecorder.h"
#include "platform/TouchSources.h"
#include "support/ccMemoryTuning.h"

namespace {

CCApplication* s_sharedApplication = nullptr;

class FrameRun;
// The application's run loop under way (null when none is), and what the last one
// drew and returned, for a process that ends itself before main has them.
FrameRun* s_runUnderWay = nullptr;
CCApplication::RunLoopState s_runLoopState = CCApplication::RunLoopState::kNotStarted;
long s_runLoopFrames = 0;
int s_runLoopStatus = 0;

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

// Sleeps until the tick is due, but wakes to look at the window's events at least
// every 5 ms.
void waitForTick(const CCDirectorCaller& caller, double now) {
    const double wait = std::min(caller.nextTickTime() - now, 0.005);
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

// One run of the loop: the frames it drew, how it ended, and the pictures and input it
// was asked for; the loop itself only paces the frames.
class FrameRun {
public:
    explicit FrameRun(const CCRunLoopOptions& options) : m_options(options), m_picture(std::make_shared<Picture>()) {
        s_runUnderWay = this;
        s_runLoopState = CCApplication::RunLoopState::kUnderWay;
        EAGLView* view = EAGLView::sharedEGLView();
        if (view == nullptr) return;
        if (wantsPicture()) view->captureEndingFrame(m_options.screenshotPath, pictureDone());
        if (m_options.input != nullptr) {
            m_options.input->sayWindowSize(static_cast<int>(view->frame().size.width),
                                           static_cast<int>(view->frame().size.height));
        }
        if (m_options.recorder != nullptr) {
            const std::string size = std::to_string(static_cast<int>(view->frame().size.width)) + "x" +
                                     std::to_string(static_cast<int>(view->frame().size.height));
            m_options.recorder->note("input recorded in a " + size + " window: replay it at that size (--size " +
                                     size + ")");
            m_options.recorder->forwardTo(view);
            m_recordingView = view;
            // The frame's game time is written as soon as the director measures it:
            // a run that crashes in the frame leaves it for the replay, which would
            // otherwise advance that frame by another time.
            if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
                director->setFrameTimeListener([this](float seconds) {
                    // The display link's frames have time lines; a frame a window's
                    // resize draws between them has its time on the resize's line.
                    if (m_ticking) {
                        recordTime(m_frames + 1, seconds);
                    } else {
                        m_options.recorder->recordFrameBetweenTicks(
                            static_cast<std::int64_t>(std::llround(static_cast<double>(seconds) * 1e6)));
                    }
                });
                m_timedDirector = director;
            }
        }
    }
    ~FrameRun() {
        if (s_runUnderWay == this) s_runUnderWay = nullptr;
        if (m_timedDirector != nullptr && CCDirector::sharedDirectorIfAny() == m_timedDirector) {
            m_timedDirector->setFrameTimeListener(nullptr);
        }
    }
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // The window's events, through the run's door; false when the window asked to close.
    // While the first scene waits to enter, they wait too (playHeldInput).
    bool takeWindowEvents(EAGLView* view) {
        if (m_options.recorder != nullptr) m_options.recorder->setFrame(m_frames + 1);
        if (view != nullptr && inputWaitsForScene()) {
            m_inputHeld = true;
        } else if (view != nullptr) {
            view->pollEvents(windowDoor(*view));
            if (view->isQuitRequested()) {
                m_interrupted = true;
                return false;
            }
        }
        noteEnding();
        return true;
    }

    // The input of the frame about to be drawn, after the window's. Its handlers may
    // end the director or close the view, as the window's own input may. Its
    // screenshots are asked now, for this frame, even when its events wait for the
    // first scene.
    void playInput(EAGLView* view) {
        if (m_endedAt >= 0 || view == nullptr) return;
        if (m_options.expectations != nullptr) m_options.expectations->beforeFrame(m_frames + 1, view);
        if (m_options.input == nullptr) return;
        m_options.input->askScreenshots(m_frames + 1, *view);
        if (inputWaitsForScene()) {
            m_inputHeld = true;
            return;
        }
        m_options.input->playEvents(m_frames + 1, *view, fileDoor(*view));
        noteEnding();
    }

    // The game time the frame about to be drawn advances, when the game clock is
    // stepped: the input's time line for it when it has one; otherwise one frame
    // interval headless, and in a window (stepped for a replay's times) the real time
    // since the frame before.
    void stepGameTime(CCDirectorCaller& caller, double now) {
        const double sinceLast = now - m_lastTickAt;
        m_lastTickAt = now;
        if (!CCTime::isClockStepped()) return;
        const std::int64_t micros = m_options.input != nullptr ? m_options.input->frameMicros(m_frames + 1) : -1;
        if (micros >= 0) {
            caller.setNextStep(static_cast<double>(micros) / 1e6);
        } else if (!EAGLView::isHeadless()) {
            caller.setNextStep(std::max(0.0, sinceLast));
        }
    }

    // After a frame drawn: the input held for it while its scene entered, as if it had
    // come while that frame was shown (and recorded at it). False when the window asked
    // to close.
    bool playHeldInput(EAGLView* view) {
        if (!m_inputHeld) return true;
        m_inputHeld = false;
        if (view == nullptr || m_endedAt >= 0) return true;
        if (m_options.recorder != nullptr) m_options.recorder->setFrame(m_frames);
        view->pollEvents(windowDoor(*view));
        if (view->isQuitRequested()) {
            m_interrupted = true;
            return false;
        }
        if (m_options.input != nullptr) m_options.input->playEvents(m_frames, *view, fileDoor(*view));
        noteEnding();
        return true;
    }

    // The game stopped its animation (its window was minimised): the ticks of the link
    // draw nothing until it starts it again, and are no frames of the run. A director
    // that is ending still takes its tick, which purges it.
    static bool animationStopped() {
        const auto* director = dynamic_cast<CCDisplayLinkDirector*>(CCDirector::sharedDirectorIfAny());
        return director != nullptr && director->isAnimationStopped() && !director->isEnding();
    }

    // The display link's pass of the frame about to be drawn; false when it was not due.
    bool tick(CCDirectorCaller& caller, double now) {
        m_ticking = true;
        const bool ticked = caller.tickIfDue(now);
        m_ticking = false;
        return ticked;
    }

    bool isLastFrame() const { return m_options.maxFrames > 0 && m_frames + 1 >= m_options.maxFrames; }

    // The run's own picture, of the frame about to be drawn.
    void askForPicture(EAGLView* view) {
        if (wantsPicture() && view != nullptr && m_endedAt < 0) {
            view->captureNextFrame(m_options.screenshotPath, pictureDone());
        }
    }

    // After a tick: false when that pass purged the ended director and drew nothing.
    bool frameDrawn() {
        if (m_endedAt >= 0) return false;
        ++m_frames;
        // A pass that drew nothing (the director stopped) measured no time of its own.
        if (m_timedFrame != m_frames) {
            if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
                recordTime(m_frames, director->getDeltaTime());
            }
        }
        if (directorIsEnding()) {
            m_endedAt = m_frames;
            m_endedDuringFrame = true;
        }
        if (m_frames == 1) reportMissingScene();
        if (m_options.expectations != nullptr) m_options.expectations->afterFrame(m_frames);
        return true;
    }

    long framesDrawn() const { return m_frames; }

    // Logs how the run ended and what it could not do; the loop's exit status. Once:
    // a second call returns the first one's status.
    int finish() {
        if (m_finished) return s_runLoopStatus;
        m_finished = true;
        finishRecording();
        reportEnd();
        int status = 0;
        if (m_options.input != nullptr && !m_options.input->finish(m_frames)) status = 1;
        if (wantsPicture() && !reportPicture()) status = 1;
        // A check that failed is told apart from a run that could not do what it was
        // asked (status 1), which comes first.
        if (m_options.expectations != nullptr && !m_options.expectations->finish(m_frames) && status == 0) {
            status = CCApplication::kExpectationsFailed;
        }
        s_runLoopState = CCApplication::RunLoopState::kEnded;
        s_runLoopFrames = m_frames;
        s_runLoopStatus = status;
        return status;
    }

private:
    // The run's own picture as the view reports it: kept apart, as the view goes when
    // the director ends and may outlive the run.
    struct Picture {
        bool done = false;
        std::string error;
    };

    bool wantsPicture() const { return !m_options.screenshotPath.empty(); }
    EAGLView::CaptureDone pictureDone() const {
        return [picture = m_picture](const std::string& error) {
            picture->done = true;
            picture->error = error;
        };
    }

    // Where input enters the view: through the recording when the view is recorded.
    PlatformEventSink& door(EAGLView& view) const {
        if (m_options.recorder != nullptr && &view == m_recordingView) return *m_options.recorder;
        return view.eventSink();
    }

    // The game may end the director (popping its last scene, end, endToLua) before
    // the frames asked for are drawn: its next pass purges it, draws nothing, and the
    // run is over. The frame it was ended during is then the last one drawn, and the
    // screenshot is that frame's.
    void noteEnding() {
        if (m_endedAt < 0 && directorIsEnding()) m_endedAt = m_frames;
    }

    // The doors of the window's input and of the file's: with both, their touches
    // share the ids (TouchSources).
    PlatformEventSink& windowDoor(EAGLView& view) {
        if (m_options.input == nullptr) return door(view);
        return m_touchSources.window(door(view));
    }
    PlatformEventSink& fileDoor(EAGLView& view) { return m_touchSources.file(door(view)); }

    // The first scene was asked for and enters while the next frame is drawn: input
    // delivered before then would reach no layer of it.
    static bool inputWaitsForScene() {
        CCDirector* director = CCDirector::sharedDirectorIfAny();
        return director != nullptr && !director->isEnding() && director->getRunningScene() == nullptr &&
               director->getTopScene() != nullptr;
    }

    // The game time the frame advanced, as the director measured it, in the game
    // clock's microseconds.
    void recordTime(long frame, float seconds) {
        if (m_options.recorder == nullptr) return;
        m_timedFrame = frame;
        m_options.recorder->recordTime(frame,
                                       static_cast<std::int64_t>(std::llround(static_cast<double>(seconds) * 1e6)));
    }

    void finishRecording() {
        InputRecorder* recorder = m_options.recorder;
        if (recorder == nullptr) return;
        recorder->forwardTo(nullptr);
        // Input that came after the last frame drawn (the window closed before the next)
        // still reached the game: a replay draws up to its frame to play it.
        const long drawn = recorder->toRecordingFrame(m_frames);
        const long replay = std::max({drawn, recorder->lastEventFrame(), 1L});
        recorder->note("the run ended after frame " + std::to_string(drawn) + "; --frames " +
                       std::to_string(replay) + " replays all its input");
    }

    std::string ofAskedFor() const {
        if (m_options.maxFrames <= 0) return "";
        return " of the " + std::to_string(m_options.maxFrames) + " asked for";
    }
    bool drewAllFrames() const { return m_options.maxFrames > 0 && m_frames >= m_options.maxFrames; }

    void reportEnd() const {
        const std::string of = ofAskedFor();
        if (m_endedAt >= 0 && !drewAllFrames()) {
            if (m_endedDuringFrame) {
                std::fprintf(stderr,
                             "engine: the game ended the director (its last scene popped, or end called) during "
                             "frame %ld%s; the run ends with that frame\n",
                             m_endedAt, of.c_str());
            } else {
                std::fprintf(stderr,
                             "engine: the game ended the director (its last scene popped, or end called) after "
                             "frame %ld%s, between two frames; the run ends\n",
                             m_endedAt, of.c_str());
            }
        } else if (m_interrupted && m_options.maxFrames > 0 && !drewAllFrames()) {
            std::fprintf(stderr, "engine: the run was stopped (window closed or interrupted) after frame %ld%s\n",
                         m_frames, of.c_str());
        }
    }

    // False, with why logged, when the run's own picture was not written.
    bool reportPicture() const {
        if (m_picture->done && m_picture->error.empty()) return true;
        std::string why = m_picture->error;
        if (why.empty()) {
            if (m_endedAt == 0) {
                why = "the director was ended before the first frame was drawn";
            } else if (m_endedAt > 0) {
                why = "the director was ended after frame " + std::to_string(m_endedAt) +
                      " was shown, and no frame was drawn after it";
            } else if (!drewAllFrames()) {
                why = "the run stopped after frame " + std::to_string(m_frames) + ofAskedFor();
            } else {
                why = "no frame was presented";
            }
        }
        std::fprintf(stderr, "engine: screenshot not written: %s\n", why.c_str());
        return false;
    }

    const CCRunLoopOptions& m_options;
    long m_frames = 0;  // frames drawn
    // The number of frames drawn when the director was ended (-1: not ended), and
    // whether it was ended while that frame was being drawn rather than between frames
    // (an input event, before the first).
    long m_endedAt = -1;
    bool m_endedDuringFrame = false;
    bool m_interrupted = false;
    // Input waits for the first scene to enter (inputWaitsForScene).
    bool m_inputHeld = false;
    TouchSources m_touchSources;
    double m_lastTickAt = CCDirectorCaller::now();
    std::shared_ptr<Picture> m_picture;
    // The view the recorder listens to. It may stop being the shared one when the
    // director ends; whoever opened it keeps it until the run is over.
    EAGLView* m_recordingView = nullptr;
    // The director told of each frame's time, and the last frame whose time was written.
    CCDirector* m_timedDirector = nullptr;
    long m_timedFrame = 0;
    bool m_ticking = false;
    bool m_finished = false;
};

}  // namespace

CCApplication::CCApplication() : m_quit(false) {
    if (s_sharedApplication != nullptr) fatal("! sm_pSharedApplication");
    s_runLoopState = RunLoopState::kNotStarted;
    s_runLoopFrames = 0;
    s_runLoopStatus = 0;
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

CCApplication::RunLoopState CCApplication::runLoopState(long* framesDrawn) {
    if (framesDrawn != nullptr) {
        *framesDrawn = s_runUnderWay != nullptr ? s_runUnderWay->framesDrawn() : s_runLoopFrames;
    }
    return s_runLoopState;
}

int CCApplication::finishRunLoopAtExit() {
    if (s_runUnderWay != nullptr) return s_runUnderWay->finish();
    return s_runLoopStatus;
}

int CCApplication::runLoop(const CCRunLoopOptions& options) {
    m_quit = false;
    FrameRun run(options);
    while (!m_quit) {
        EAGLView* view = EAGLView::sharedEGLView();
        if (!run.takeWindowEvents(view)) break;
        // The director ended (its view's end destroyed the link), or the launch failed.
        if (!CCDirectorCaller::exists()) break;
        CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
        if (!caller->isActive()) break;
        // No frame, no input played for one, no game time and no time line recorded,
        // until the window's events restart the animation.
        if (FrameRun::animationStopped()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }

        // Unpaced, the tick is due as soon as the loop comes round to it.
        const double now = options.paced ? CCDirectorCaller::now()
                                         : std::max(CCDirectorCaller::now(), caller->nextTickTime());
        if (now < caller->nextTickTime()) {
            waitForTick(*caller, now);
            continue;
        }
        if (options.beforeFrame) options.beforeFrame();
        run.playInput(view);
        const bool lastFrame = run.isLastFrame();
        if (lastFrame) run.askForPicture(view);
        run.stepGameTime(*caller, now);
        if (!run.tick(*caller, now)) continue;
        if (!run.frameDrawn()) break;
        if (!run.playHeldInput(EAGLView::sharedEGLView())) break;
        if (lastFrame) break;
    }
    return run.finish();
}
