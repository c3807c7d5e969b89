// CommonApi.cpp: the utility functions behind the scripts' CommonApi table.
#include "CommonApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ChannelAccount.h"
#include "JsonText.h"
#include "MoviePlayerViewController.h"
#include "base/CCArray.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCScene.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCFileUtils.h"
#include "platform/FontRasterizer.h"

namespace {

const char* const kValueOk = "{\"value\":1}";
const char* const kValueFailed = "{\"value\":0}";

CCArray* s_replies = nullptr;

// cutText measures in system fonts until a measurer is set; setting none
// turns measuring off. At most one of the two is set.
CommonApi::TextMeasurer s_measurer;
bool systemFontPrefixes(const std::string& text, const std::vector<std::size_t>& ends,
                        const char* fontName, int fontSize, float boxWidth,
                        std::vector<float>* widths);
CommonApi::PrefixMeasurer s_prefixMeasurer = systemFontPrefixes;
bool s_warnedNoMeasurer = false;

std::function<MoviePlayerViewController*()> s_playerFactory;
MoviePlayerViewController* s_player = nullptr;
int s_videoState = 0;

// Text that must outlive the call: the scripts get it until the end of the frame.
const char* autoreleasedText(const std::string& text) {
    return CCString::create(text)->getCString();
}

// Prefixes end on whole UTF-8 characters. Counted in UTF-16 units, a prefix
// could end between the two halves of a character beyond U+FFFF; such a half
// has no UTF-8 form and adds no width, so it could never be the answer: the
// character that crosses the limit, an emoji included, is kept whole, and the
// answer is always the text's own bytes up to a character boundary.
std::vector<std::size_t> characterEnds(const std::string& s) {
    std::vector<std::size_t> ends;
    for (std::size_t end = 0; end < s.size();) {
        // A stray continuation byte counts as one character.
        ++end;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
        ends.push_back(end);
    }
    return ends;
}

// Every prefix from one layout: a prefix lays out as the start of the whole
// text, so nothing is measured twice. Widths, with the wrapping box, need not
// grow with the prefix; each one is what measuring that prefix alone gives.
bool systemFontPrefixes(const std::string& text, const std::vector<std::size_t>& ends,
                        const char* fontName, int fontSize, float boxWidth,
                        std::vector<float>* widths) {
    FontRasterizer* fonts = FontRasterizer::shared();
    const std::string font = fontName != nullptr ? fontName : "";
    const float size = static_cast<float>(fontSize);
    std::vector<std::size_t> codePointEnds;
    std::vector<float> codePointWidths;
    if (!fonts->measurePrefixes(text, font, size, boxWidth, 2.0f * size, &codePointEnds,
                                &codePointWidths))
        return false;
    widths->clear();
    widths->reserve(ends.size());
    std::size_t k = 0;
    for (std::size_t end : ends) {
        while (k < codePointEnds.size() && codePointEnds[k] < end) ++k;
        if (k < codePointEnds.size() && codePointEnds[k] == end) {
            widths->push_back(codePointWidths[k]);
            continue;
        }
        // Not the end of a code point of the whole text: measured on its own.
        float measured = 0;
        if (!fonts->measure(text.substr(0, end), font, size, boxWidth, 2.0f * size, &measured,
                            nullptr))
            return false;
        widths->push_back(measured);
    }
    return true;
}

// The text up to the first character whose prefix is wider than width less
// 10, or the whole text when none is or a prefix could not be measured (a
// negative width). widthOf(k) is the width of the prefix that ends at ends[k].
template <typename WidthOf>
const char* cutAt(const char* text, const std::string& s, const std::vector<std::size_t>& ends, int width,
                  WidthOf widthOf) {
    const double limit = static_cast<double>(width) - 10.0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const float measured = widthOf(k);
        if (measured < 0) return text;
        if (measured > limit) return autoreleasedText(s.substr(0, ends[k]));
    }
    return text;
}

// The cut with a measurer that weighs every prefix at once.
const char* cutWithPrefixes(const char* text, int width, const char* fontName, int fontSize) {
    const std::string s(text);
    const std::vector<std::size_t> ends = characterEnds(s);
    if (ends.empty()) return text;
    std::vector<float> widths;
    const float boxWidth = 2.0f * static_cast<float>(width);
    if (!s_prefixMeasurer(s, ends, fontName, fontSize, boxWidth, &widths) ||
        widths.size() != ends.size()) {
        if (!s_warnedNoMeasurer) {
            CCLog("CommonApi.cutText: cannot measure in font \"%s\" at size %d; text is not cut",
                  ccTextForLog(fontName != nullptr ? fontName : "").c_str(), fontSize);
            s_warnedNoMeasurer = true;
        }
        return text;
    }
    return cutAt(text, s, ends, width, [&widths](std::size_t k) { return widths[k]; });
}

std::string deviceInfo() {
    std::string s = "{\"value\":1,\"version\":\"ios\"";
    s += ",\"model\":\"iphone\"";
    s += ",\"udid\":\"udid\"";
    s += ",\"jiqian\":\"13\"";
    s += ",\"net\":\"null\"";
    s += ",\"width\":320";
    s += ",\"versionName\":\"1234\"";
    s += ",\"uuid\":\"123456\"";
    s += ",\"height\":480";
    s += ",\"sdIsExist\":true";
    // The writable path may hold any character; quote it so the reply stays JSON.
    s += ",\"sdPath\":" + jsonQuoted(CCFileUtils::sharedFileUtils()->getWritablePath());
    s += ",\"sdAvailaleSize\":1048576";
    s += ",\"name\":\"zq\"";
    s += ",\"channel\":\"1017\"";
    s += ",\"loginid\":1017";
    s += ",\"payid\":1017";
    s += ",\"userCenter\":true";
    s += "}";
    return s;
}

// Deep trees would otherwise cost a descriptor and a stack frame per level.
constexpr int kMaxDeleteDepth = 128;

bool removeEntryAt(int dirFd, const char* name, int depth);

// Empties the directory open as fd (which this takes over). True when every
// entry went.
bool removeDirectoryContents(int fd, int depth) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        std::perror("scandir");
        close(fd);
        return false;
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    const bool listed = errno == 0;
    if (!listed) std::perror("scandir");
    // Last name first, as the listing has always been undone.
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    bool all = listed;
    for (const std::string& name : names) {
        if (!removeEntryAt(dirfd(dir), name.c_str(), depth)) all = false;
    }
    closedir(dir);
    return all;
}

// Removes name inside dirFd: a directory with its contents, anything else
// (symbolic links included) by itself. Every step is relative to an open
// directory and refuses to cross a link, so nothing outside the tree goes even
// if the tree changes while it is being removed.
bool removeEntryAt(int dirFd, const char* name, int depth) {
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    if (depth >= kMaxDeleteDepth) return false;
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool emptied = removeDirectoryContents(fd, depth + 1);
    if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) return false;
    return emptied;
}

}  // namespace

const char* CommonApi::syncRequest(const char* json) {
    switch (jsonCommandType(json)) {
    case 1:
        return autoreleasedText(deviceInfo());
    case 2:
        return "{\"value\":1,\"isAvailable\":true}";
    case 3: {
        // The platform gives no figures: all three are 0.
        char buf[128];
        std::snprintf(buf, sizeof buf, "{\"value\":1,\"memAvail\":%d,\"memLimit\":%d,\"memTotal\":%d}",
                      0, 0, 0);
        return autoreleasedText(buf);
    }
    case 5:
        return "{\"value\":2,\"color\":true,\"r\":255,\"g\":255,\"b\":255,\"a\":255,\"second\":3,"
               "\"file\":\"sdk.png\"}";
    default:
        return kValueFailed;
    }
}

void CommonApi::asyncRequest(const char* json) {
    switch (jsonCommandType(json)) {
    case 10:
        pushAsyncResponse("{\"type\":11,\"value\":true}");
        break;
    case 20: {
        ChannelAccountService* service = ChannelAccountService::sharedService();
        // The application installs its own delegate at launch; until then the
        // login still reaches the reply queue.
        static GameAccountDelegate fallbackDelegate;
        if (service->getDelegate() == nullptr) service->setDelegate(&fallbackDelegate);
        service->setLogging(true);
        service->showLoginView();
        break;
    }
    case 50:
        pushAsyncResponse("{\"type\":51,\"value\":0}");
        break;
    case 70:
        ChannelAccountService::sharedService()->showUserCenter();
        break;
    default:
        break;
    }
}

void CommonApi::pushAsyncResponse(const char* json) {
    if (json == nullptr) return;
    getAsyncResponse()->addObject(CCString::create(json));
}

void CommonApi::pushLoginResponse(const std::string& token) {
    const std::string reply = "{\"type\":21,\"value\":[\"13\"," + jsonQuoted(token) + "]}";
    pushAsyncResponse(reply.c_str());
}

CCArray* CommonApi::getAsyncResponse() {
    if (s_replies == nullptr) {
        s_replies = new CCArray();
        s_replies->init();
    }
    return s_replies;
}

void CommonApi::purgeAsyncResponse() {
    if (s_replies == nullptr) return;
    s_replies->removeAllObjects();
    s_replies->release();
    s_replies = nullptr;
}

void CommonApi::setEditTextHeight(int) {}

void CommonApi::setTextMeasurer(TextMeasurer measurer) {
    s_prefixMeasurer = nullptr;
    s_measurer = std::move(measurer);
    s_warnedNoMeasurer = false;
}

void CommonApi::setPrefixMeasurer(PrefixMeasurer measurer) {
    s_measurer = nullptr;
    s_prefixMeasurer = std::move(measurer);
    s_warnedNoMeasurer = false;
}

CommonApi::PrefixMeasurer CommonApi::systemFontMeasurer() { return systemFontPrefixes; }

const char* CommonApi::cutText(const char* text, int width, const char* fontName, int fontSize) {
    if (text == nullptr) return nullptr;
    if (s_prefixMeasurer) return cutWithPrefixes(text, width, fontName, fontSize);
    if (!s_measurer) {
        if (!s_warnedNoMeasurer) {
            CCLog("CommonApi.cutText: no system-font measuring on this platform; text is not cut");
            s_warnedNoMeasurer = true;
        }
        return text;
    }
    const std::string s(text);
    const std::vector<std::size_t> ends = characterEnds(s);
    return cutAt(text, s, ends, width,
                 [&](std::size_t k) { return s_measurer(s.substr(0, ends[k]), fontName, fontSize); });
}

int CommonApi::calTextLen(const char*, const char*, int) { return 100; }

const char* CommonApi::getFileInfo(const char* path) {
    if (path == nullptr) return kValueFailed;
    struct stat st;
    if (stat(path, &st) != 0) return "{\"value\":1,\"exists\":false,\"size\":0}";
    // Directories and devices have no length of their own to report.
    const unsigned long size = S_ISREG(st.st_mode) ? static_cast<unsigned long>(st.st_size) : 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "{\"value\":1,\"exists\":true,\"size\":%lu}", size);
    return autoreleasedText(buf);
}

const char* CommonApi::createFile(const char* path, bool isDirectory) {
    std::printf("dir =%d", isDirectory ? 1 : 0);
    std::printf("filename %s", path != nullptr ? path : "(null)");
    std::fflush(stdout);
    if (path == nullptr) return kValueFailed;
    if (isDirectory) return mkdir(path, 0777) == 0 ? kValueOk : kValueFailed;
    // Created or emptied like fopen "wb" would, but only a regular file: the
    // open of a FIFO would wait for a reader on the main thread, and a device
    // is no file to empty. O_NONBLOCK keeps the open itself from waiting.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return kValueFailed;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) == 0;
    close(fd);
    return ok ? kValueOk : kValueFailed;
}

const char* CommonApi::deleteFile(const char* path) {
    if (path == nullptr || *path == '\0') return kValueFailed;
    // "dir/" names the directory; a trailing slash would make lstat follow a
    // link named dir into its target.
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT ? kValueOk : kValueFailed;
    if (!S_ISDIR(st.st_mode)) return unlink(p.c_str()) == 0 ? kValueOk : kValueFailed;
    const int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::perror("scandir");
        return kValueFailed;
    }
    const bool emptied = removeDirectoryContents(fd, 1);
    if (rmdir(p.c_str()) != 0) return kValueFailed;
    return emptied ? kValueOk : kValueFailed;
}

const char* CommonApi::renameFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return kValueFailed;
    return std::rename(from, to) == 0 ? kValueOk : kValueFailed;
}

void CommonApi::setMoviePlayerFactory(std::function<MoviePlayerViewController*()> factory) {
    s_playerFactory = std::move(factory);
}

void CommonApi::playVideo(int) {
    // A second movie replaces the first rather than leaving it on screen for good.
    resetVideo();
    MoviePlayerViewController* player =
        s_playerFactory ? s_playerFactory() : new MoviePlayerViewController();
    if (player == nullptr) {
        s_videoState = 1;
        return;
    }
    s_player = player;
    s_videoState = 0;
    player->play();
}

int CommonApi::getVideoState() {
    if (s_player != nullptr && s_player->isPlayEnd()) {
        s_player->release();
        s_player = nullptr;
        s_videoState = 1;
    }
    return s_videoState;
}

void CommonApi::resetVideo() {
    if (s_player != nullptr) {
        if (!s_player->isPlayEnd()) s_player->movieFinishedCallback();
        s_player->release();
        s_player = nullptr;
    }
    s_videoState = 0;
}

int CommonApi::currentTimeMillis() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int>((tv.tv_sec % 1000000) * 1000 + tv.tv_usec / 1000);
}

void CommonApi::onEnter(CCNode* node) {
    if (node == nullptr || node->isRunning()) return;
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr) {
        node->onEnter();
    } else if (!director->enterByScript(node)) {
        CCLogCall(
            "CommonApi.onEnter: the node, or a node above it, is entering or exiting, or a scene that left the stage "
            "or is leaving it; not entered");
    }
}

void CommonApi::onExit(CCNode* node) {
    if (node == nullptr || !node->isRunning()) return;
    // A scene's exit goes through the director, as its own do: a handler of
    // that exit may drop the scene for good (a transition's scenes exit with
    // it), and its cleanup must wait for the whole exit.
    CCScene* scene = dynamic_cast<CCScene*>(node);
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (scene != nullptr && director != nullptr) {
        director->exitScene(scene);
    } else {
        node->onExit();
    }
}

void CommonApi::setAnimationInterval(double seconds) {
    if (!CCDirectorCaller::checkAnimationInterval(seconds, "CommonApi.setAnimationInterval")) return;
    CCDirector::sharedDirector()->setAnimationInterval(seconds);
}
