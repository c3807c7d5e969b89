// CommonApi.h: the utility functions the scripts call for what the engine does
// not offer: device and channel facts, channel account commands, the queue of
// asynchronous replies, text measuring and cutting, small file operations,
// the intro video, the frame interval and a detached node's life cycle.
// Commands and replies are JSON texts. Main thread only.
#ifndef GAME_COMMON_COMMONAPI_H
#define GAME_COMMON_COMMONAPI_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CCArray;
class CCNode;
class MoviePlayerViewController;

class CommonApi {
public:
    // Answers a command at once (types 1, 2, 3, 5; anything else, malformed
    // commands included, gets "{"value":0}"). The text lives until the end of
    // the frame.
    static const char* syncRequest(const char* json);
    // Commands answered later through the reply queue (10, 50) or by the
    // channel account service (20 login view, 70 user centre).
    static void asyncRequest(const char* json);

    // Appends a copy of json to the reply queue; null is ignored.
    static void pushAsyncResponse(const char* json);
    // Queues the channel login's reply, {"type":21,"value":["13",token]}, with
    // the token as a JSON string.
    static void pushLoginResponse(const std::string& token);
    // The reply queue itself: the scripts read it and empty it. Never null.
    static CCArray* getAsyncResponse();
    // Empties and frees the reply queue (a new script state, tests).
    static void purgeAsyncResponse();

    static void setEditTextHeight(int height);

    // The shortest prefix of text, in whole UTF-8 characters, that is wider
    // than width - 10 points in the named system font; the text itself when
    // no prefix is. Lives until the end of the frame.
    static const char* cutText(const char* text, int width, const char* fontName, int fontSize);
    static int calTextLen(const char* text, const char* fontName, int fontSize);

    // Width in points of text in the named system font at fontSize points, or a
    // negative number when it cannot be measured.
    using TextMeasurer =
        std::function<float(const std::string& text, const char* fontName, int fontSize)>;
    // cutText measures in the system fonts unless a measurer is set here or
    // with setPrefixMeasurer; setting none (an empty function) turns measuring
    // off, and cutText then returns the text whole. cutText asks this measurer
    // about each prefix in turn, up to the cut: a cost that grows with the
    // square of the cut's length, so it suits short texts only.
    static void setTextMeasurer(TextMeasurer measurer);

    // Measures, in one call, the prefixes of text that cutText weighs: fills
    // widths with one entry per entry of ends (which rise, each falling
    // between whole characters), the width in points of text's first ends[k]
    // bytes in the named font at fontSize points, laid out in a box boxWidth
    // points wide (lines wrap there; not a positive number: no wrapping) and
    // twice fontSize tall. A negative width, or false, when the text cannot
    // be measured.
    using PrefixMeasurer = std::function<bool(
        const std::string& text, const std::vector<std::size_t>& ends, const char* fontName,
        int fontSize, float boxWidth, std::vector<float>* widths)>;
    // Replaces the measurer, of either kind, that cutText uses; an empty
    // function turns measuring off.
    static void setPrefixMeasurer(PrefixMeasurer measurer);
    // The measurer cutText starts with: the system fonts, all prefixes from
    // one layout of the text.
    static PrefixMeasurer systemFontMeasurer();

    // {"value":1,"exists":...,"size":...}; lives until the end of the frame.
    static const char* getFileInfo(const char* path);
    // {"value":1} or {"value":0}.
    static const char* createFile(const char* path, bool isDirectory);
    // Removes a file, or a directory with everything in it. Symbolic links are
    // removed themselves, never followed. {"value":1} when the path is gone
    // afterwards (also when it never existed), {"value":0} otherwise.
    static const char* deleteFile(const char* path);
    static const char* renameFile(const char* from, const char* to);

    // Starts the intro movie; the argument is not used.
    static void playVideo(int unused);
    // 0 while the movie plays (also before any), 1 once it has ended.
    static int getVideoState();
    // Makes the players playVideo creates (tests, the application's own
    // player); null restores the default.
    static void setMoviePlayerFactory(std::function<MoviePlayerViewController*()> factory);
    // Stops and drops the current player and the state (a new script state,
    // tests).
    static void resetVideo();

    // (seconds of the time of day modulo 1,000,000) * 1000 + milliseconds.
    static int currentTimeMillis();

    // A node's onEnter when it is not running, onExit when it is; null is ignored.
    static void onEnter(CCNode* node);
    static void onExit(CCNode* node);
    // The shared director's frame interval; a value that is not a positive
    // number is refused with a log line.
    static void setAnimationInterval(double seconds);
};

#endif
