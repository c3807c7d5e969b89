// InputExpectations.cpp: an input file's expect lines, judged as the run goes.
#include "platform/InputExpectations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/CCCommon.h"
#include "platform/CCImageCodecs.h"
#include "platform/EAGLView.h"
#include "platform/PlatformWindow.h"

namespace {

// What the engine and the scripts (through __G__TRACKBACK__) write for a script error.
const char* const kScriptError = "[LUA ERROR]";

// The longest part of a log line a failure quotes.
const size_t kLongestQuote = 200;

// Cuts first and trims line ends second, so a cut that lands on a newline loses it too. The dots
// depend on the full line's length: 250 bytes give the first 200 and "...", while 200 or fewer get
// no dots.
std::string quoted(const std::string& line) {
    std::string out = line.substr(0, std::min(line.size(), kLongestQuote));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (line.size() > kLongestQuote) out += "...";
    return out;
}

// The text a log expectation looks for.
const std::string& soughtText(const InputEvent& line) {
    // Static because the function returns a reference: the string has to outlive the call. The
    // other branch refers into the caller's event, so the result is good only as long as that
    // event is.
    static const std::string scriptError = kScriptError;
    return line.check == InputEvent::Check::NoError ? scriptError : line.text;
}

// The file's bytes; false with the reason when it cannot be read (a stream would
// throw at a read error, and end the run).
bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    // Close-on-exec keeps the descriptor out of any program the process starts meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Opening a folder read-only succeeds, so it has to be caught here, before read. The check is
    // on the open descriptor rather than the path, so what is checked is what gets read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "it is a folder, not a picture" : "it is not a regular file";
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // A signal arrived before any byte did; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // A read may return less than the buffer holds, so only the n bytes received are appended
        // and the loop goes on until read gives 0.
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Frame 0 stands for the time between the constructor and the first beforeFrame.
std::string frameText(long frame) {
    return frame <= 0 ? "before the first frame" : "in frame " + std::to_string(frame);
}

}  // namespace

// Copies each expectation out of the script into an object of its own, held by a shared pointer so
// that a screenshot callback can keep it alive.
InputExpectations::InputExpectations(const InputScript& script, bool updateReferences)
    : m_name(script.name()), m_updateReferences(updateReferences) {
    for (const InputEvent& line : script.expectations()) {
        auto expectation = std::make_shared<Expectation>();
        expectation->line = line;
        m_expectations.push_back(expectation);
    }
    // Lines logged while the game starts count for every frame.
    m_playing = 0;
    // Registered last: from here on observeLog may run on any thread, and it walks m_expectations,
    // which must be complete by then. No method adds to the list afterwards.
    CCSetLogObserver(observeLog, this);
    m_watching = true;
}

// Covers a run that never reached finish: the log would otherwise keep a pointer to a destroyed
// object.
InputExpectations::~InputExpectations() { stopWatching(); }

// The flag makes a second call do nothing, so the destructor running after finish does not remove
// an observer that someone else has set in between.
void InputExpectations::stopWatching() {
    if (!m_watching) return;
    CCSetLogObserver(nullptr, nullptr);
    m_watching = false;
}

// Records the first match of each log expectation and judges nothing; judgeLog decides later what
// a match means. The expectation's own frame plays no part here, so a line logged in frame 3
// counts for one due by frame 10.
void InputExpectations::observeLog(const char* text, unsigned long size, void* context) {
    auto* self = static_cast<InputExpectations*>(context);
    const std::string line(text, size);
    // The mutex is not recursive, so nothing done under it may log: a log line that came back to
    // this observer on the same thread would wait for itself.
    std::lock_guard<std::mutex> lock(self->m_mutex);
    for (const auto& expectation : self->m_expectations) {
        // Once seen, an expectation is skipped, which keeps seenLine and seenFrame those of the
        // first match. A screenshot's text is the path of its reference, not something to look for
        // in the log.
        if (expectation->seen || expectation->line.check == InputEvent::Check::Screenshot) continue;
        if (line.find(soughtText(expectation->line)) == std::string::npos) continue;
        expectation->seen = true;
        expectation->seenLine = quoted(line);
        expectation->seenFrame = self->m_playing;
    }
}

void InputExpectations::beforeFrame(long frame, EAGLView* view) {
    {
        // Held for this one assignment and released before the view is called, since the view's
        // code may log and so enter observeLog.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playing = frame;
    }
    // With no open window the frame's screenshots stay unjudged, and finish reports them as
    // failed.
    if (view == nullptr || !view->isOpen()) return;
    for (const auto& expectation : m_expectations) {
        // The frame has to be equal, not merely reached: a screenshot belongs to one picture, so a
        // frame number that is passed over is not caught up later.
        if (expectation->line.check != InputEvent::Check::Screenshot || expectation->line.frame != frame) continue;
        const bool update = m_updateReferences;
        // Captures the shared expectation and a copy of the flag, but not this, because the view
        // may call it after this object is gone. That is also why compareWithReference has to stay
        // static.
        view->inspectNextFrame([expectation, update](const unsigned char* rgba, int width, int height,
                                                     const std::string& error) {
            // Set whether or not a picture came, so that finish keeps the reason given here
            // instead of writing its own.
            expectation->judged = true;
            if (rgba == nullptr) {
                expectation->failure = error;
                return;
            }
            expectation->failure = compareWithReference(rgba, width, height, expectation->line.text,
                                                        expectation->line.tolerance, update, expectation->note);
        });
    }
}

void InputExpectations::afterFrame(long frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& expectation : m_expectations) {
        // Anything due by this frame and still open is judged, so a log expectation for frame 5 is
        // settled after frame 5, or at the next call if that one was missed. Matches seen later no
        // longer change the result.
        if (expectation->judged || expectation->line.frame > frame) continue;
        if (expectation->line.check == InputEvent::Check::Screenshot) continue;
        judgeLog(*expectation);
    }
    // What is logged from now on (the window's input, then the next frame's) counts
    // for the next frame.
    m_playing = frame + 1;
    m_drawn = frame;
}

// The caller holds m_mutex, since the seen fields are written by the log observer. A failure left
// empty means the expectation passed.
void InputExpectations::judgeLog(Expectation& expectation) {
    expectation.judged = true;
    const InputEvent& line = expectation.line;
    const std::string by = "by frame " + std::to_string(line.frame);
    switch (line.check) {
        case InputEvent::Check::Log:
            // With the text "ready" and frame 30 this gives: no log line holds 'ready' by frame
            // 30.
            if (!expectation.seen) expectation.failure = "no log line holds '" + line.text + "' " + by;
            break;
        case InputEvent::Check::NoLog:
            if (expectation.seen) {
                expectation.failure = "a log line holds '" + line.text + "' " + by + " (first " +
                                      frameText(expectation.seenFrame) + ": " + expectation.seenLine + ")";
            }
            break;
        case InputEvent::Check::NoError:
            if (expectation.seen) {
                expectation.failure = "a script error was logged " + by + " (first " +
                                      frameText(expectation.seenFrame) + ": " + expectation.seenLine + ")";
            }
            break;
        // afterFrame passes screenshots by before calling, so this case only completes the switch.
        case InputEvent::Check::Screenshot: break;
    }
}

bool InputExpectations::finish(long framesDrawn) {
    // Comes first so that no other line is matched while the results are read, and so that the
    // reports below are not watched.
    stopWatching();
    m_finished = true;
    size_t failed = 0;
    for (const auto& expectation : m_expectations) {
        const InputEvent& line = expectation->line;
        if (!expectation->note.empty()) {
            std::fprintf(stderr, "engine: %s:%d: %s\n", m_name.c_str(), line.line, expectation->note.c_str());
        }
        if (!expectation->judged) {
            // Tells two cases apart. After a run of 10 frames, an expectation for frame 12 "was
            // never drawn", while a screenshot for frame 8 whose callback never ran "was not
            // presented".
            expectation->failure = line.frame > framesDrawn
                                       ? "frame " + std::to_string(line.frame) +
                                             " was never drawn (the run ended after frame " +
                                             std::to_string(framesDrawn) + ")"
                                       : "frame " + std::to_string(line.frame) + " was not presented";
        }
        if (expectation->failure.empty()) continue;
        ++failed;
        std::fprintf(stderr, "engine: %s:%d: failed: %s: %s\n", m_name.c_str(), line.line,
                     InputScript::format(line).c_str(), expectation->failure.c_str());
    }
    if (failed > 0) {
        std::fprintf(stderr, "engine: %zu of the %zu expectations of %s failed\n", failed, m_expectations.size(),
                     m_name.c_str());
    }
    // A script without expectations has none that failed, so it gives true.
    return failed == 0;
}

// The suffix is compared case by case: "menu.png" gives "menu.diff.png", but "menu.PNG" keeps its
// ending and gives "menu.PNG.diff.png".
std::string InputExpectations::differencePath(const std::string& reference) {
    const std::string suffix = ".png";
    const bool png = reference.size() >= suffix.size() &&
                     reference.compare(reference.size() - suffix.size(), suffix.size(), suffix) == 0;
    return (png ? reference.substr(0, reference.size() - suffix.size()) : reference) + ".diff.png";
}

std::string InputExpectations::compareWithReference(const unsigned char* rgba, int width, int height,
                                                    const std::string& reference, int tolerance,
                                                    bool updateReferences, std::string& note) {
    std::error_code ec;
    // The overload with an error code does not throw. A path that cannot be looked up gives false
    // and is treated like a missing reference.
    if (!std::filesystem::exists(reference, ec)) {
        if (!updateReferences) {
            return "the reference " + reference +
                   " does not exist (--update-references writes it from this frame)";
        }
        std::string error;
        if (!platformWritePng(reference, width, height, rgba, error)) {
            return "the reference " + reference + " could not be written: " + error;
        }
        note = "the reference " + reference + " was written from this frame (--update-references): look at it "
               "before you commit it";
        // The empty string counts as a pass: the frame just became the reference, so there is
        // nothing to compare it with.
        return "";
    }
    std::string bytes;
    if (std::string reason; !readFileBytes(reference, bytes, reason)) {
        return "the reference " + reference + " cannot be read: " + reason;
    }
    image_codecs::Decoded decoded;
    if (!image_codecs::decodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded,
                                 /*straightAlpha=*/true)) {
        return "the reference " + reference + " cannot be read as a PNG file";
    }
    // Takes over the decoded array, so each return below frees it.
    std::unique_ptr<unsigned char[]> owned(decoded.pixels);
    // Has to come before the loop, which uses the frame's width and height to index both pictures.
    if (static_cast<int>(decoded.width) != width || static_cast<int>(decoded.height) != height) {
        return "the frame is " + std::to_string(width) + "x" + std::to_string(height) + ", the reference " +
               reference + " is " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height);
    }
    // The reference's rows go top down, the frame's bottom up; the difference image is
    // written as the frame is.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> difference(rowBytes * static_cast<size_t>(height));
    size_t differing = 0;
    int largest = 0;
    int firstX = 0;
    int firstY = 0;
    // From the top row down, so that the first pixel named is the top left one, as the
    // input file counts its touches.
    for (int y = 0; y < height; ++y) {
        // In a frame 480 rows high, y = 0 takes row 479 of the frame and row 0 of the reference.
        const size_t bottomUp = static_cast<size_t>(height - 1 - y);
        const unsigned char* frameRow = rgba + bottomUp * rowBytes;
        const unsigned char* referenceRow = decoded.pixels + static_cast<size_t>(y) * rowBytes;
        unsigned char* out = difference.data() + bottomUp * rowBytes;
        for (int x = 0; x < width; ++x) {
            const unsigned char* a = frameRow + x * 4;
            const unsigned char* b = referenceRow + x * 4;
            int pixelLargest = 0;
            // The pixel counts by its worst channel, not by a sum. (10,20,30,255) against
            // (12,20,25,255) gives 5, which passes a tolerance of 5 and fails one of 4.
            for (int c = 0; c < 4; ++c) pixelLargest = std::max(pixelLargest, std::abs(a[c] - b[c]));
            unsigned char* d = out + x * 4;
            if (pixelLargest > tolerance) {
                if (differing == 0) {
                    firstX = x;
                    firstY = y;
                }
                ++differing;
                d[0] = 255;
                d[1] = 0;
                d[2] = 0;
            } else {
                // The weights add up to 100, so dividing by 400 leaves a quarter of the
                // brightness: white becomes 25500 / 400 = 63. Matching areas stay dim and the red
                // stands out.
                const unsigned char grey = static_cast<unsigned char>((a[0] * 30 + a[1] * 59 + a[2] * 11) / 400);
                d[0] = d[1] = d[2] = grey;
            }
            d[3] = 255;
            largest = std::max(largest, pixelLargest);
        }
    }
    if (differing == 0) return "";
    const std::string diffPath = differencePath(reference);
    std::string error;
    // A difference image that cannot be written changes only the end of the message; the mismatch
    // is reported either way.
    const std::string written = platformWritePng(diffPath, width, height, difference.data(), error)
                                    ? "the difference is in " + diffPath + " (red where it is beyond the tolerance)"
                                    : "the difference could not be written to " + diffPath + ": " + error;
    return std::to_string(differing) + (differing == 1 ? " pixel differs" : " pixels differ") + " from " + reference +
           " by more than " + std::to_string(tolerance) + " (at most " + std::to_string(largest) +
           " in a channel; the first at " + std::to_string(firstX) + "," + std::to_string(firstY) +
           " from the top left); " + written;
}
