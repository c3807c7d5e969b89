// VersionUpdate.h: the hot-update client. It offers the scripts the building
// blocks of an update (a writable folder in front of the search paths, a
// version text, a remote size, a resumable download, a verified unpack) and
// leaves the protocol to them. Downloads and unpacking run on a worker thread;
// the scripts poll the state and the progress.
#ifndef GAME_UPDATE_VERSIONUPDATE_H
#define GAME_UPDATE_VERSIONUPDATE_H

#include <atomic>
#include <string>
#include <thread>

#include "base/CCObject.h"

enum {
    kUpdateNone = 0,      // idle, just reset, or unpacking
    kUpdateProgress = 1,  // a download is running
    kUpdateFail = 2,
    kUpdateSuccess = 3,
};

// Main thread only. One download or unpack runs at a time: a call made while
// one is still running is refused (logged) and leaves the state to the
// running one; the synchronous calls are refused then too.
class VersionUpdate : public CCObject {
public:
    // The one instance, created on first call and never destroyed.
    static VersionUpdate* create();

    // At start, before the first script: finishes or drops what a killed run
    // left half done in every folder a package was ever unpacked into (they
    // are kept in the writable folder's journal), whatever the game then
    // calls. Needs no instance, so the transfer library stays unloaded.
    static void recoverInterruptedUpdates();

    // Brings the instance, if there is one, back to what create() first
    // gives (a new script state, the end of the run): a running download is
    // stopped and an unpack waited for (one that succeeded is put in place);
    // the state and progress go to 0 and no first search path is set. Makes
    // none.
    static void resetInstance();

    // Puts dir in front of the file utilities' search paths and makes it the
    // destination of uncompress. First finishes or drops, in dir, an update a
    // killed run left half done.
    void setFirstSearchPath(const std::string& dir);

    // Blocks. The body of a 200 answer (at most kMaxVersionText bytes), valid
    // until the autorelease pool drains; null when the request failed or the
    // body is empty or holds a NUL byte.
    const char* getVersionCode(const char* url, int connectTimeoutSeconds);

    // Blocks. The remote file's size from a header-only request; -1 when the
    // request failed or the size does not fit an int (kUpdateFail, and a log
    // line says why), or when the server sent no length (kUpdateSuccess).
    // timeout is accepted and not used.
    int getAssertFileSize(const char* url, int timeout);

    // Appends the remote file (or the byte range given, "1024-" resuming after
    // 1,024 bytes) to filePath on the worker thread. Only a 200 or 206 answer
    // writes to the file; a 200 to a range starting after 0 (a server that
    // ignores ranges) starts the file over. Neither writes past the end a
    // closed range asks for ("0-1023"); a 206 writes no byte past the last its
    // Content-Range names either, and fails when it ends before that byte, or
    // when that byte comes before the end asked for (of an open range, the
    // file's end by the length the Content-Range gives), keeping what it
    // wrote for the next resume. A
    // FIFO at filePath is refused (nothing may ever read it), and so is a range
    // holding a control character (it would end the Range line). Every failure is
    // logged with its reason and the URL. timeout is accepted and not used.
    void downloadAssertFile(const char* url, int timeout, const char* filePath, const char* range);

    // Unpacks the zip archive into the first search path on the worker thread,
    // only when its SHA-256 digest equals sha256Hex (64 hex digits): a missing
    // or different digest fails without unpacking. The state stays kUpdateNone
    // while it runs. The unpacked package is committed on the worker and its
    // files moved into place on the main thread by the getState call that
    // reports the success; the file utilities then forget their resolved
    // paths, so the new files load from then on. A run killed on the way
    // leaves the old files or (after the next setFirstSearchPath) the new.
    void uncompress(const char* zipPath, const char* sha256Hex);

    // Refused while a download or unpack runs, like the other calls.
    void resetState();
    signed char getState();
    signed char getProgress() const;
    // Logs "reqUrl = " and the URL, without its user name, password and query.
    void urlGet(const char* url);

    static const size_t kMaxVersionText = 64 * 1024;
    // Time limit of the calls that block the main thread.
    static const long kBlockingTimeoutSeconds = 30;
    // A download that receives nothing for this long fails.
    static const long kStallSeconds = 60;

private:
    VersionUpdate();
    ~VersionUpdate() override;

    // True (and logged) when a worker is still running.
    bool busy(const char* call);
    // True while a worker runs; one that has ended is joined first and what it
    // left for the main thread applied.
    bool workerRunning();
    // Applies what a finished worker left for the main thread.
    void finishOnMainThread();
    void startWorker(void (VersionUpdate::*work)(std::string, std::string, std::string),
                     std::string a, std::string b, std::string c);
    void downloadWork(std::string url, std::string filePath, std::string range);
    void unzipWork(std::string zipPath, std::string sha256Hex, std::string dir);

    std::string m_range;
    std::string m_firstSearchPath;
    std::string m_downloadUrl;
    std::string m_downloadFile;
    std::string m_package;
    // A package the worker committed, for the main thread to move into place.
    std::string m_committed;
    std::string m_committedInto;
    std::atomic<signed char> m_state;
    std::atomic<signed char> m_progress;
    double m_remoteSize;

    std::thread m_worker;
    // Set as a worker starts; the worker clears it before it gives its result
    // (the state, or a package to apply), so the result never shows while
    // calls are still refused.
    std::atomic<bool> m_busy;
    std::atomic<bool> m_applyPending;
    // Set by resetInstance: a running download gives up.
    std::atomic<bool> m_cancel;

    static VersionUpdate* s_instance;
};

#endif
