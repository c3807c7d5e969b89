// InputExpectations.h: the expect lines of an input file, checked as the run goes. A
// log expectation (expect log, expect no log, expect no error) is judged once its frame
// is drawn, on the lines logged up to then (CCLog, CCLogCall, CCLuaLog: the engine's
// lines and the scripts'); a screenshot expectation compares the frame as presented
// with its reference PNG. A failed one does not stop the run: the failures are
// reported at its end, each with its file and line.
//
// A screenshot matches its reference when both have the same size and no channel (R, G,
// B, A) of any pixel differs by more than the line's tolerance (0..255, default 0: the
// same bytes). When it does not, the difference is written beside the reference as
// FILE.diff.png: pixels within the tolerance are the frame's, a quarter as bright and
// grey; those beyond it are opaque red.
#ifndef ENGINE_PLATFORM_INPUTEXPECTATIONS_H
#define ENGINE_PLATFORM_INPUTEXPECTATIONS_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/InputScript.h"

class EAGLView;

class InputExpectations {
public:
    // The expectations of the script (its expectations()); with updateReferences, a
    // reference that does not exist is written from its frame instead of failing.
    // Watches the log from now until finish.
    InputExpectations(const InputScript& script, bool updateReferences);
    ~InputExpectations();
    InputExpectations(const InputExpectations&) = delete;
    InputExpectations& operator=(const InputExpectations&) = delete;

    // Before frame is drawn: its screenshot expectations are asked of the view.
    void beforeFrame(long frame, EAGLView* view);
    // After frame was drawn: the log expectations due by then are judged.
    void afterFrame(long frame);
    // After the run, which drew framesDrawn frames: an expectation whose frame was
    // never drawn fails; logs each failure ("engine: FILE:LINE: ...") and a count.
    // False when one failed. The log is not watched any more.
    bool finish(long framesDrawn);
    // Whether finish has run.
    bool finished() const { return m_finished; }
    // The frames drawn so far: the last one afterFrame was told of (0 before the first).
    long framesDrawn() const { return m_drawn; }

    // Why the frame (rgba rows, bottom row first) does not match the reference
    // file, within tolerance: empty when it does. Writes FILE.diff.png when it does not;
    // with updateReferences, writes a reference that does not exist (said in note).
    static std::string compareWithReference(const unsigned char* rgba, int width, int height,
                                            const std::string& reference, int tolerance, bool updateReferences,
                                            std::string& note);
    // FILE.png's difference image: FILE.diff.png.
    static std::string differencePath(const std::string& reference);

private:
    struct Expectation {
        InputEvent line;
        bool judged = false;
        std::string failure;  // empty: passed (once judged)
        // Log checks: the first line that held the text, and the frame being played then.
        bool seen = false;
        std::string seenLine;
        long seenFrame = 0;
        // Said at the end whatever the outcome: a reference written.
        std::string note;
    };

    static void observeLog(const char* text, unsigned long size, void* context);
    void judgeLog(Expectation& expectation);
    void stopWatching();

    std::string m_name;
    bool m_updateReferences;
    bool m_watching = false;
    bool m_finished = false;
    long m_drawn = 0;
    // Shared with the view's inspectors, which may be told after the run (or never).
    std::vector<std::shared_ptr<Expectation>> m_expectations;
    // Guards what the log observer writes: lines may be logged by any thread.
    std::mutex m_mutex;
    long m_playing = 1;  // the frame whose input and drawing log now
};

#endif
