// VersionUpdate.cpp: the hot-update client's transfers (libcurl) and its
// worker thread.
//
// libcurl is opened when the game first makes the updater, not linked: with the
// protocol and security libraries it brings it is some 25 shared libraries, which
// every launch paid for while only the update check uses them.
#include "update/VersionUpdate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>

#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/SharedLibrary.h"
#include "update/PackageInstaller.h"

VersionUpdate* VersionUpdate::s_instance = nullptr;

namespace {

// The functions of libcurl the transfers use; the header gives their types.
struct CurlApi {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    bool loaded = false;
    std::string error;  // why it did not load
};

// The soname libcurl has kept since 7.16, through the 8.x releases.
constexpr const char* kCurlLibrary = "libcurl.so.4";

CurlApi loadCurl() {
    CurlApi api;
    const bool opened = openSharedLibrary(kCurlLibrary, api.error, [&api](void* handle) -> const char* {
        SharedLibrarySymbols symbols(handle);
        symbols.resolve(api.globalInit, "curl_global_init");
        symbols.resolve(api.easyInit, "curl_easy_init");
        symbols.resolve(api.easySetopt, "curl_easy_setopt");
        symbols.resolve(api.easyGetinfo, "curl_easy_getinfo");
        symbols.resolve(api.easyPerform, "curl_easy_perform");
        symbols.resolve(api.easyCleanup, "curl_easy_cleanup");
        symbols.resolve(api.easyStrerror, "curl_easy_strerror");
        return symbols.missing();
    });
    if (!opened) return api;
    // Once per process, before any transfer; the library stays loaded from then on.
    const CURLcode init = api.globalInit(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        api.error = std::string(kCurlLibrary) + " failed to start (code " + std::to_string(init) + ")";
        return api;
    }
    api.loaded = true;
    return api;
}

// libcurl, loaded by the first call (the updater's creation, on the main
// thread); check `loaded` before use.
const CurlApi& curlApi() {
    static const CurlApi api = loadCurl();
    return api;
}

struct CurlCloser {
    void operator()(CURL* curl) const { curlApi().easyCleanup(curl); }
};
typedef std::unique_ptr<CURL, CurlCloser> CurlHandle;

// Settings every transfer shares: the web only, no redirects, certificates
// verified, and no signals (the transfers run on worker threads).
CurlHandle openHandle(const char* url) {
    const CurlApi& api = curlApi();
    if (!api.loaded) {
        CCLog("VersionUpdate: no transfer is possible: %s", api.error.c_str());
        return CurlHandle();
    }
    CurlHandle curl(api.easyInit());
    if (!curl) {
        return curl;
    }
    api.easySetopt(curl.get(), CURLOPT_URL, url);
    api.easySetopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    api.easySetopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    api.easySetopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    api.easySetopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    api.easySetopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    return curl;
}

// A URL as the log shows it: without a user name and password, and without
// its query, where a script may have put a session token. Control characters
// become '?', so a URL cannot forge log lines.
std::string urlForLog(const std::string& url) {
    std::string text = url.substr(0, url.find_first_of("?#"));
    if (text.size() < url.size() && url[text.size()] == '?') {
        text += "?...";
    }
    const size_t scheme = text.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t at = text.find('@', hostStart);
    if (at != std::string::npos && at < text.find('/', hostStart)) {
        text.erase(hostStart, at + 1 - hostStart);
    }
    return ccTextForLog(std::move(text));
}

// Why a transfer failed: the library's message for it, or the text of its code.
std::string transferFailure(const char* errorBuffer, CURLcode result) {
    return errorBuffer[0] != '\0' ? errorBuffer : curlApi().easyStrerror(result);
}

long responseCode(CURL* curl) {
    long code = 0;
    curlApi().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t collectText(char* data, size_t size, size_t count, void* user) {
    auto* text = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (n > VersionUpdate::kMaxVersionText - text->size()) {
        return 0;  // aborts the transfer
    }
    text->append(data, n);
    return n;
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// True for a number written in digits alone that no signed 64-bit count
// holds.
bool pastSixtyFourBits(const std::string& digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    std::strtoll(digits.c_str(), nullptr, 10);
    return errno == ERANGE;
}

// Keeps the value of the answer's Content-Length line, as sent: the transfer
// library gives a length past 64 bits as no length at all.
size_t keepContentLength(char* data, size_t size, size_t count, void* user) {
    auto* value = static_cast<std::string*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
        value->clear();  // a new answer
    } else if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
        const size_t first = line.find_first_not_of(" \t", 15);
        const size_t last = line.find_last_not_of(" \t\r\n");
        *value = first == std::string::npos || last < first ? std::string()
                                                            : line.substr(first, last + 1 - first);
    }
    return n;
}

// One download into an open file, deciding from the status of the answer
// whether its body may land there.
struct Download {
    FILE* file = nullptr;
    // The first byte asked for; -1 without a range.
    long long rangeStart = -1;
    // The last byte asked for; -1 when the range is open ("1024-").
    long long rangeLast = -1;
    // The first and last byte the server says it sends (Content-Range), -1
    // when it names none.
    long long contentRangeStart = -1;
    long long contentRangeLast = -1;
    // The file's length as the Content-Range gives it; -1 when it gives
    // none ("*").
    long long contentRangeTotal = -1;
    // How the part the answer names falls short of the end asked for, or
    // of the file's end by the server's own total; empty when it does not.
    std::string shortPart;
    // Bytes of the answer still to be written; -1 when the transfer's end is
    // the only end (a whole file, no closed range asked).
    long long partLeft = -1;
    // Set when the answer ran past partLeft.
    bool partOverrun = false;
    // Whether the answer may end before partLeft runs out (a whole file
    // shorter than the range asked).
    bool shortEndOk = false;
    bool decided = false;
    bool accepted = false;
    std::atomic<signed char>* progress = nullptr;
    // Set when the transfer is to stop.
    const std::atomic<bool>* cancel = nullptr;
    // For the log.
    std::string url;
    std::string path;
    // errno of a write to the file that fell short (a full disk), else 0.
    int writeError = 0;

    bool decide(CURL* curl) {
        if (decided) {
            return accepted;
        }
        decided = true;
        accepted = false;
        const long code = responseCode(curl);
        if (code == 206) {
            // A part is appended to what the file holds: it must say that it
            // starts where the range asked (0 without one). One that names no
            // start (no Content-Range, a multipart answer, another unit) would
            // leave a gap, an overlap or its own framing in the file. The
            // part ends where its Content-Range says: bytes past that are not
            // the file's, and fewer leave the range short.
            const long long asked = rangeStart < 0 ? 0 : rangeStart;
            accepted = contentRangeStart == asked && contentRangeLast >= contentRangeStart;
            if (accepted) {
                // A part that goes on past the end asked for gives what was
                // asked: the scripts count on the file's length.
                const long long last = rangeLast >= 0 && rangeLast < contentRangeLast
                                           ? rangeLast
                                           : contentRangeLast;
                partLeft = last - contentRangeStart;
                if (partLeft < LLONG_MAX) ++partLeft;
                // A part that ends before the file does, by the length the
                // server gives it, is not all that was asked for: a resume
                // with it would end in a short file.
                if (contentRangeTotal > 0) {
                    const long long wanted = rangeLast >= 0 && rangeLast < contentRangeTotal - 1
                                                 ? rangeLast
                                                 : contentRangeTotal - 1;
                    if (last < wanted) {
                        shortPart = "the partial answer ends at byte " + std::to_string(last) +
                                    " where byte " + std::to_string(wanted) +
                                    " was asked for (the file has " +
                                    std::to_string(contentRangeTotal) + " bytes, it says)";
                    }
                }
            } else if (contentRangeStart < 0 || contentRangeLast < contentRangeStart) {
                CCLog("VersionUpdate: asked for bytes from %lld, the partial answer names no "
                      "byte range it holds: %s",
                      asked, urlForLog(url).c_str());
            } else {
                CCLog("VersionUpdate: asked for bytes from %lld, the server sent them from %lld: %s",
                      asked, contentRangeStart, urlForLog(url).c_str());
            }
        } else if (code == 200) {
            accepted = true;
            if (rangeStart > 0) {
                // The whole file came instead of its rest: start the file over.
                std::fflush(file);
                accepted = ftruncate(fileno(file), 0) == 0;
                if (!accepted) {
                    CCLog("VersionUpdate: the server sent the whole file for bytes from %lld and "
                          "%s cannot start over: %s: %s",
                          rangeStart, ccTextForLog(path).c_str(), std::strerror(errno),
                          urlForLog(url).c_str());
                }
            }
            // Of a closed range, the whole file gives up to the end asked;
            // a shorter file ends where it ends.
            if (rangeLast >= 0) {
                partLeft = rangeLast < LLONG_MAX ? rangeLast + 1 : rangeLast;
                shortEndOk = true;
            }
        } else {
            CCLog("VersionUpdate: download answered with status %ld: %s", code,
                  urlForLog(url).c_str());
        }
        return accepted;
    }
};

size_t writeDownload(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    // The status was judged at the end of the headers: an answer that is not
    // the file or its range (an error page) aborts before a byte is written.
    if (!download->decided || !download->accepted) {
        return 0;
    }
    size_t n = size * count;
    if (download->partLeft >= 0 && static_cast<unsigned long long>(download->partLeft) < n) {
        // The rest is past the range: keep what is in it and stop the
        // transfer (the shorter count ends it).
        n = static_cast<size_t>(download->partLeft);
        download->partOverrun = true;
    }
    errno = 0;
    const size_t written = std::fwrite(data, 1, n, download->file);
    if (written < n && download->writeError == 0) download->writeError = errno != 0 ? errno : EIO;
    if (download->partLeft >= 0) download->partLeft -= static_cast<long long>(written);
    return written;
}

struct HeaderContext {
    Download* download;
    CURL* curl;
};

size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto* context = static_cast<HeaderContext*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0 && !context->download->decided) {
        // A status line: a new answer (after a 100 Continue, say) starts
        // over. A field name holds no '/': "HTTP-Note:", in the headers or
        // in the trailer of a chunked body, is no new answer. Nor is any
        // line once the final answer's headers ended (no redirect is
        // followed): what comes then is the trailer of its body, whatever
        // it says.
        context->download->contentRangeStart = -1;
        context->download->contentRangeLast = -1;
        context->download->contentRangeTotal = -1;
        context->download->decided = false;
    } else if (strncasecmp(line.c_str(), "Content-Range:", 14) == 0) {
        // "bytes first-last/total"; a start without a last byte names no range.
        const char* bytes = std::strstr(line.c_str() + 14, "bytes");
        if (bytes) {
            char* end = nullptr;
            const long long start = std::strtoll(bytes + 5, &end, 10);
            if (end != bytes + 5) {
                context->download->contentRangeStart = start;
                if (*end == '-') {
                    const char* lastText = end + 1;
                    const long long last = std::strtoll(lastText, &end, 10);
                    if (end != lastText && *lastText != '-') {
                        context->download->contentRangeLast = last;
                        if (*end == '/') {
                            const char* totalText = end + 1;
                            const long long total = std::strtoll(totalText, &end, 10);
                            if (end != totalText && *totalText != '-') {
                                context->download->contentRangeTotal = total;
                            }
                        }
                    }
                }
            }
        }
    } else if (line == "\r\n" || line == "\n") {
        const long code = responseCode(context->curl);
        if (code >= 200) {
            context->download->decide(context->curl);
        }
    }
    return n;
}

int reportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* download = static_cast<Download*>(user);
    if (*download->cancel) {
        return 1;  // aborts the transfer
    }
    if (total > 0 && download->accepted) {
        // The share in doubles, times 100, cut: the figure scripts have always
        // been shown (29 of 100 bytes read 28, as 0.29 * 100 is 28.999...).
        double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
        percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
        *download->progress = static_cast<signed char>(percent);
    }
    return 0;
}

long long parseRangeStart(const std::string& range) {
    if (range.empty()) {
        return -1;
    }
    char* end = nullptr;
    const long long start = std::strtoll(range.c_str(), &end, 10);
    return end != range.c_str() && start >= 0 ? start : 0;
}

// The last byte of a range "first-last" (digits only, last not before
// first); -1 for any other range.
long long parseRangeLast(const std::string& range) {
    const size_t dash = range.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == range.size() ||
        range.find_first_not_of("0123456789") != dash ||
        range.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
        return -1;
    }
    errno = 0;
    const long long first = std::strtoll(range.c_str(), nullptr, 10);
    const long long last = std::strtoll(range.c_str() + dash + 1, nullptr, 10);
    return errno == 0 && last >= first ? last : -1;
}

}  // namespace

VersionUpdate* VersionUpdate::create() {
    if (s_instance == nullptr) {
        curlApi();
        s_instance = new VersionUpdate();
    }
    return s_instance;
}

VersionUpdate::VersionUpdate()
    : m_state(kUpdateNone), m_progress(0), m_remoteSize(0), m_busy(false),
      m_applyPending(false), m_cancel(false) {}

void VersionUpdate::resetInstance() {
    VersionUpdate* update = s_instance;
    if (update == nullptr) {
        return;
    }
    update->m_cancel = true;
    if (update->m_worker.joinable()) {
        update->m_worker.join();
    }
    update->finishOnMainThread();
    update->m_cancel = false;
    update->m_range.clear();
    update->m_firstSearchPath.clear();
    update->m_downloadUrl.clear();
    update->m_downloadFile.clear();
    update->m_package.clear();
    update->m_state = kUpdateNone;
    update->m_progress = 0;
    update->m_remoteSize = 0;
}

VersionUpdate::~VersionUpdate() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool VersionUpdate::busy(const char* call) {
    if (workerRunning()) {
        CCLog("VersionUpdate: %s refused: a download or unpack is still running", call);
        return true;
    }
    return false;
}

bool VersionUpdate::workerRunning() {
    finishOnMainThread();
    if (m_busy) {
        return true;
    }
    if (m_worker.joinable()) {
        m_worker.join();
        // What it gave after clearing the flag.
        finishOnMainThread();
    }
    return false;
}

void VersionUpdate::finishOnMainThread() {
    if (m_applyPending.exchange(false)) {
        // The files move on this thread, between two of the game's loads: a
        // load sees the whole old package or the whole new one.
        std::string error;
        if (PackageInstaller::apply(m_committed, m_committedInto, &error)) {
            m_state = kUpdateSuccess;
        } else {
            CCLog("VersionUpdate: %s installed with an error: %s", ccTextForLog(m_package).c_str(),
                  ccTextForLog(error).c_str());
            m_state = kUpdateFail;
        }
        m_committed.clear();
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
}

void VersionUpdate::startWorker(void (VersionUpdate::*work)(std::string, std::string, std::string),
                                std::string a, std::string b, std::string c) {
    m_busy = true;
    m_worker = std::thread(work, this, std::move(a), std::move(b), std::move(c));
}

namespace {

// The journal of the folders packages were unpacked into.
std::string updateJournalPath() {
    return CCFileUtils::sharedFileUtils()->getWritablePath() + PackageInstaller::kJournalName;
}

}  // namespace

void VersionUpdate::recoverInterruptedUpdates() {
    PackageInstaller::recoverRemembered(updateJournalPath());
}

void VersionUpdate::setFirstSearchPath(const std::string& dir) {
    // Start-up: an update the last run committed but did not finish moving is
    // finished, one it did not commit is dropped, before anything loads from
    // the folder. Not while this run unpacks into it.
    if (!workerRunning()) {
        PackageInstaller::recover(dir);
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), dir);
    files->setSearchPaths(paths);
    m_firstSearchPath = dir;
}

const char* VersionUpdate::getVersionCode(const char* url, int connectTimeoutSeconds) {
    if (busy("getVersionCode")) {
        return nullptr;
    }
    m_state = kUpdateNone;
    // Declared before the handle, which may write to it until it is closed.
    char error[CURL_ERROR_SIZE] = "";
    CurlHandle curl = openHandle(url ? url : "");
    std::string text;
    std::string failure;
    if (!curl || url == nullptr) {
        failure = url == nullptr ? "no URL was given" : "no transfer is possible";
    } else {
        curlApi().easySetopt(curl.get(), CURLOPT_ERRORBUFFER, error);
        curlApi().easySetopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
        curlApi().easySetopt(curl.get(), CURLOPT_WRITEDATA, &text);
        curlApi().easySetopt(curl.get(), CURLOPT_CONNECTTIMEOUT,
                             static_cast<long>(connectTimeoutSeconds));
        curlApi().easySetopt(curl.get(), CURLOPT_TIMEOUT,
                             kBlockingTimeoutSeconds +
                                 (connectTimeoutSeconds > 0 ? connectTimeoutSeconds : 0));
        const CURLcode result = curlApi().easyPerform(curl.get());
        const long code = responseCode(curl.get());
        if (result == CURLE_WRITE_ERROR) {
            // Only collectText refuses data.
            failure = "the answer is longer than " + std::to_string(kMaxVersionText) + " bytes";
        } else if (result != CURLE_OK) {
            failure = transferFailure(error, result);
        } else if (code != 200) {
            failure = "answered with status " + std::to_string(code);
        } else if (text.empty()) {
            failure = "the answer was empty";
        } else if (text.find('\0') != std::string::npos) {
            // The scripts get a C text: cut at the NUL, a part would pass
            // for the whole answer.
            failure = "the answer holds a NUL byte (at " + std::to_string(text.find('\0')) + ")";
        }
        m_state = result == CURLE_OK && code == 200 ? kUpdateSuccess : kUpdateFail;
    }
    if (!failure.empty()) {
        // The scripts see only "0": say what went wrong, and where.
        const std::string from = url != nullptr ? " from " + urlForLog(url) : "";
        CCLog("VersionUpdate: no version text%s: %s", from.c_str(), failure.c_str());
        if (m_state != kUpdateSuccess) {
            m_state = kUpdateFail;
        }
        return nullptr;
    }
    return CCString::create(text)->getCString();
}

int VersionUpdate::getAssertFileSize(const char* url, int timeout) {
    CC_UNUSED_PARAM(timeout);
    if (busy("getAssertFileSize")) {
        return -1;
    }
    m_remoteSize = 0;
    m_state = kUpdateNone;
    // Declared before the handle, which may write to it until it is closed.
    char error[CURL_ERROR_SIZE] = "";
    CurlHandle curl = openHandle(url ? url : "");
    if (!curl || url == nullptr) {
        m_state = kUpdateFail;
        m_remoteSize = -1;
        return -1;
    }
    curlApi().easySetopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curlApi().easySetopt(curl.get(), CURLOPT_NOBODY, 1L);
    curlApi().easySetopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
    std::string lengthText;
    curlApi().easySetopt(curl.get(), CURLOPT_HEADERFUNCTION, keepContentLength);
    curlApi().easySetopt(curl.get(), CURLOPT_HEADERDATA, &lengthText);
    curlApi().easySetopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kBlockingTimeoutSeconds);
    curlApi().easySetopt(curl.get(), CURLOPT_TIMEOUT, kBlockingTimeoutSeconds);
    const CURLcode result = curlApi().easyPerform(curl.get());
    const long code = responseCode(curl.get());
    if (result != CURLE_OK || code != 200) {
        // The scripts see -1, as for a size the server does not give.
        const std::string why = result != CURLE_OK ? transferFailure(error, result)
                                                   : "answered with status " + std::to_string(code);
        CCLog("VersionUpdate: no remote size from %s: %s", urlForLog(url).c_str(), why.c_str());
        m_state = kUpdateFail;
        m_remoteSize = -1;
    } else {
        curl_off_t length = -1;
        curlApi().easyGetinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > INT_MAX || (length < 0 && pastSixtyFourBits(lengthText))) {
            // The answer is an int: a size it cannot hold is a failure, not
            // a wrapped number, nor the unknown size of an answer without one.
            const std::string sent = lengthText.empty() ? std::to_string(length) : lengthText;
            const std::string size = sent.size() > 40 ? sent.substr(0, 40) + "..." : sent;
            CCLog("VersionUpdate: no remote size from %s: the size %s does not fit the answer",
                  urlForLog(url).c_str(), ccTextForLog(size).c_str());
            m_state = kUpdateFail;
            m_remoteSize = -1;
        } else {
            m_state = kUpdateSuccess;
            m_remoteSize = static_cast<double>(length);
        }
    }
    return static_cast<int>(m_remoteSize);
}

void VersionUpdate::downloadAssertFile(const char* url, int timeout, const char* filePath,
                                       const char* range) {
    CC_UNUSED_PARAM(timeout);
    if (busy("downloadAssertFile")) {
        return;
    }
    m_state = kUpdateNone;
    if (url == nullptr || filePath == nullptr) {
        m_state = kUpdateFail;
        return;
    }
    const std::string rangeText = range ? range : "";
    if (std::any_of(rangeText.begin(), rangeText.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        })) {
        // The range goes into the request's Range line as it is: a line break
        // would add header lines to the request.
        CCLogCall("VersionUpdate: downloadAssertFile refused: the range holds a control "
                  "character");
        m_state = kUpdateFail;
        return;
    }
    m_downloadUrl = url;
    m_downloadFile = filePath;
    m_range = rangeText;
    // A fresh download starts from 0, not from the last one's 100.
    m_progress = 0;
    m_state = kUpdateProgress;
    startWorker(&VersionUpdate::downloadWork, m_downloadUrl, m_downloadFile, m_range);
}

void VersionUpdate::downloadWork(std::string url, std::string filePath, std::string range) {
    m_state = kUpdateProgress;
    bool ok = false;
    Download download;
    download.rangeStart = parseRangeStart(range);
    download.rangeLast = parseRangeLast(range);
    download.progress = &m_progress;
    download.cancel = &m_cancel;
    download.url = url;
    download.path = filePath;
    download.file = std::fopen(filePath.c_str(), "ab+");
    bool opened = download.file != nullptr;
    if (!opened) {
        CCLog("VersionUpdate: cannot open %s: %s", ccTextForLog(filePath).c_str(),
              std::strerror(errno));
    }
    struct stat info;
    if (opened && fstat(fileno(download.file), &info) == 0 && S_ISFIFO(info.st_mode)) {
        // Its bytes would wait for a reader that may never come, and this
        // thread with them once its buffer filled.
        CCLog("VersionUpdate: cannot download into %s: it is a FIFO",
              ccTextForLog(filePath).c_str());
        std::fclose(download.file);
        download.file = nullptr;
        opened = false;
    }
    // Declared before the handle, which may write to it until it is closed.
    char error[CURL_ERROR_SIZE] = "";
    CurlHandle curl = opened ? openHandle(url.c_str()) : CurlHandle();
    if (opened && curl) {
        HeaderContext header{&download, curl.get()};
        curlApi().easySetopt(curl.get(), CURLOPT_ERRORBUFFER, error);
        curlApi().easySetopt(curl.get(), CURLOPT_HEADERFUNCTION, readHeader);
        curlApi().easySetopt(curl.get(), CURLOPT_HEADERDATA, &header);
        curlApi().easySetopt(curl.get(), CURLOPT_WRITEFUNCTION, writeDownload);
        curlApi().easySetopt(curl.get(), CURLOPT_WRITEDATA, &download);
        curlApi().easySetopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        curlApi().easySetopt(curl.get(), CURLOPT_XFERINFOFUNCTION, reportProgress);
        curlApi().easySetopt(curl.get(), CURLOPT_XFERINFODATA, &download);
        curlApi().easySetopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kBlockingTimeoutSeconds);
        curlApi().easySetopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curlApi().easySetopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        if (!range.empty()) {
            curlApi().easySetopt(curl.get(), CURLOPT_RANGE, range.c_str());
        }
        const CURLcode result = curlApi().easyPerform(curl.get());
        // An empty answer never reaches the write function: decide now. An
        // answer stopped at the end of its range is whole.
        const bool ended = result == CURLE_OK ||
                           (result == CURLE_WRITE_ERROR && download.partOverrun &&
                            download.writeError == 0);
        ok = ended && download.decide(curl.get());
        // A refused answer and a failed write say why where they happen.
        if (!ended && download.writeError == 0 && !(download.decided && !download.accepted)) {
            CCLog("VersionUpdate: download failed: %s: %s", transferFailure(error, result).c_str(),
                  urlForLog(url).c_str());
        }
        if (ok && download.partOverrun) {
            CCLog("VersionUpdate: the answer ran past the range asked for or the one it names; "
                  "the rest was dropped: %s",
                  urlForLog(url).c_str());
        }
        if (ok && download.partLeft > 0 && !download.shortEndOk) {
            CCLog("VersionUpdate: the partial answer ended %lld bytes before the last byte of "
                  "its range: %s",
                  download.partLeft, urlForLog(url).c_str());
            ok = false;
        }
        if (ok && !download.shortPart.empty()) {
            // Its bytes are in place: the next resume starts after them.
            CCLog("VersionUpdate: %s; the download failed and the bytes received are kept: %s",
                  download.shortPart.c_str(), urlForLog(url).c_str());
            ok = false;
        }
    }
    // Bytes still in the stdio buffer meet a full disk only at the close.
    if (download.file != nullptr && std::fclose(download.file) != 0 && download.writeError == 0) {
        download.writeError = errno;
    }
    if (download.writeError != 0) {
        CCLog("VersionUpdate: cannot write %s: %s; the download failed",
              ccTextForLog(filePath).c_str(),
              std::strerror(download.writeError));
        ok = false;
    }
    m_busy = false;
    m_state = ok ? kUpdateSuccess : kUpdateFail;
}

void VersionUpdate::uncompress(const char* zipPath, const char* sha256Hex) {
    if (busy("uncompress")) {
        return;
    }
    m_state = kUpdateNone;
    if (zipPath == nullptr) {
        m_state = kUpdateFail;
        return;
    }
    m_package = zipPath;
    if (m_firstSearchPath.empty()) {
        CCLogCall("VersionUpdate: uncompress refused: no first search path was set");
        m_state = kUpdateFail;
        return;
    }
    // Before anything is unpacked, so that a kill at any later point leaves a
    // journal that leads the next start to this folder.
    const std::string journal = updateJournalPath();
    if (!PackageInstaller::remember(journal, m_firstSearchPath)) {
        CCLog("VersionUpdate: cannot note the update folder %s in %s; a run killed while "
              "installing is recovered only by setFirstSearchPath",
              ccTextForLog(m_firstSearchPath).c_str(), ccTextForLog(journal).c_str());
    }
    startWorker(&VersionUpdate::unzipWork, m_package, sha256Hex ? sha256Hex : "",
                m_firstSearchPath);
}

void VersionUpdate::unzipWork(std::string zipPath, std::string sha256Hex, std::string dir) {
    std::string error;
    std::string committed;
    const bool ok = PackageInstaller::stage(zipPath, sha256Hex, dir, &committed, &error);
    if (ok) {
        // Read by the main thread once it sees the flag below; the main
        // thread reports the success once the files are in place.
        m_committed = committed;
        m_committedInto = dir;
    } else {
        CCLog("VersionUpdate: %s not installed: %s", ccTextForLog(zipPath).c_str(),
              ccTextForLog(error).c_str());
    }
    // Done before the result is given, so that a script that sees it can act
    // at once (a call then waits for this thread's last steps).
    m_busy = false;
    if (ok) {
        m_applyPending = true;
    } else {
        m_state = kUpdateFail;
    }
}

void VersionUpdate::resetState() {
    if (busy("resetState")) {
        return;
    }
    m_state = kUpdateNone;
}

signed char VersionUpdate::getState() {
    finishOnMainThread();
    return m_state;
}

signed char VersionUpdate::getProgress() const {
    return m_progress;
}

void VersionUpdate::urlGet(const char* url) {
    // Shown as every URL in the log is: a password or a session token in it stays out.
    CCLog("reqUrl = %s", url ? urlForLog(url).c_str() : "(null)");
}
