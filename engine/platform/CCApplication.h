// CCApplication.h: the application object the game derives from and runs.
#ifndef ENGINE_PLATFORM_CCAPPLICATION_H
#define ENGINE_PLATFORM_CCAPPLICATION_H

#include <functional>
#include <string>

#include "platform/CCApplicationProtocol.h"

class InputExpectations;
class InputPlayback;
class InputRecorder;

// How long the run loop goes on (the program's command line fills it).
struct CCRunLoopOptions {
    // Quit after this many frames; 0 runs until the window closes or the director ends.
    long maxFrames = 0;
    // Write the last frame drawn to this PNG file (needs maxFrames): frame maxFrames,
    // or the frame during which the game ended the director.
    std::string screenshotPath;
    // Input played at the start of its frames, after the window's own (not owned).
    InputPlayback* input = nullptr;
    // Writes the input the run receives, each event at its frame (not owned, open): the
    // window's events and the played ones reach the view through it.
    InputRecorder* recorder = nullptr;
    // Called before each frame's input (when set): the game may be restarted there.
    std::function<void()> beforeFrame;
    // The input file's expect lines, told of each frame and of the end (not owned).
    InputExpectations* expectations = nullptr;
    // Waits for each frame's tick on the monotonic clock. Off, each frame is drawn as
    // soon as the one before is done: for a run whose game time is stepped (headless),
    // where waiting changes nothing a frame shows and only makes a CI job slower.
    bool paced = true;
};

class CCApplication : public CCApplicationProtocol {
public:
    // Registers as the shared application; a second one ends the process.
    CCApplication();
    ~CCApplication() override;

    // Ends the process when no application exists.
    static CCApplication* sharedApplication();
    static bool hasSharedApplication();

    // applicationDidFinishLaunching, then, when it succeeded, the display link starts.
    // Returns 0.
    virtual int run();

    void setAnimationInterval(double interval) override;
    // From the locale settings (LC_ALL, LC_MESSAGES, LANG, the first that is set).
    ccLanguageType getCurrentLanguage() override;
    TargetPlatform getTargetPlatform() override;

    // Runs the display link and the window's events until the window is closed, the
    // director ends, quit() is called or options.maxFrames frames were drawn. A run that
    // ends before its frames logs why and at which frame; so does one that ends before
    // events of its input were played. Returns 0, or 1 when a requested screenshot (of
    // the options or of the input) could not be written, also when the run ended with no
    // frame to take (the director ended between frames, or the window closed first);
    // else kExpectationsFailed when an expectation of the input failed.
    int runLoop(const CCRunLoopOptions& options = CCRunLoopOptions());
    static constexpr int kExpectationsFailed = 4;

    // For a process that ends itself (exit(), a script's os.exit) before runLoop
    // returned, or after: where the application's run loop was then. The frames drawn
    // so far, when it was under way or had ended.
    enum class RunLoopState { kNotStarted, kUnderWay, kEnded };
    static RunLoopState runLoopState(long* framesDrawn = nullptr);
    // Under way: ends the run as runLoop's end would (logs what it could not do and each
    // check that failed) and returns the status runLoop would have returned. Ended: what
    // runLoop returned. Not started: 0.
    static int finishRunLoopAtExit();

    // Ends runLoop after the current pass.
    void quit() { m_quit = true; }

    // The language code of a locale text ("zh_CN.UTF-8" gives "zh"); "" for none.
    static std::string languageCodeOf(const char* locale);
    // The engine's language for a language code; English for unknown codes.
    static ccLanguageType languageOfCode(const std::string& code);

private:
    bool m_quit;
};

#endif
