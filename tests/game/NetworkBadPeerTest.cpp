// NetworkBadPeerTest.cpp: the hot-update client against peers that lie: raw
// HTTP answers whose status, ranges, lengths and chunking do not match what
// was asked, and packages whose entries lie about what they hold.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "DownloadFixture.h"
#include "UpdateTestSupport.h"
#include "ZipWriter.h"
#include "base/CCAutoreleasePool.h"
#include "update/PackageInstaller.h"
#include "update/VersionUpdate.h"

namespace {

using namespace std::chrono_literals;

// An HTTP peer on 127.0.0.1 that answers every connection with the same raw
// bytes, whatever was asked, then closes. `endless` keeps sending header
// lines after them until the client hangs up (or a cap guards the test).
class RawHttpPeer {
public:
    explicit RawHttpPeer(std::string reply, bool endless = false)
        : m_reply(std::move(reply)), m_endless(endless) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~RawHttpPeer() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/file.bin"; }
    // How many bytes of endless header lines went out before the client left.
    size_t paddingSent() const { return m_paddingSent; }
    // The requests received so far, each up to the end of its headers.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    static constexpr size_t kPaddingCap = 64 * 1024 * 1024;

    void serve() {
        while (!m_stop) {
            pollfd p = {m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd c = {client, POLLIN, 0};
                if (::poll(&c, 1, 5000) <= 0) {
                    break;
                }
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            bool open = sendAll(client, m_reply);
            const std::string pad = "X-Padding: " + std::string(1000, 'p') + "\r\n";
            while (open && m_endless && !m_stop && m_paddingSent < kPaddingCap) {
                open = sendAll(client, pad);
                if (open) {
                    m_paddingSent += pad.size();
                }
            }
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    static bool sendAll(int fd, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            at += static_cast<size_t>(n);
        }
        return true;
    }

    std::string m_reply;
    bool m_endless;
    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_paddingSent{0};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

class BadHttpPeerTest : public DownloadFixture {};

std::string answer(const std::string& statusAndHeaders, const std::string& body) {
    return "HTTP/1.1 " + statusAndHeaders + "Connection: close\r\n\r\n" + body;
}

std::string withLength(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

// A resume asks for the rest of the file after what it holds (or a closed
// range of it). Whatever the peer sends, the file either becomes the remote
// file up to the end asked for or the download fails; an answer that would put
// bytes at the wrong place in the file (a gap, an overlap, an unknown place)
// fails and leaves the file as it was. Every failure is logged with the URL.
TEST_F(BadHttpPeerTest, AResumeNeverReportsACorruptedFile) {
    const std::string rest = m_remote.substr(400);
    const std::string whole = m_remote;
    const std::string gap = m_remote.substr(500);
    struct Case {
        const char* name;
        std::string reply;
        signed char state;
        // False where bytes that arrived in order before the lie stay for
        // the next resume.
        bool untouched = true;
        const char* range = "400-";
        // What the file holds on success: the remote file up to the end asked.
        size_t size = 1000;
    };
    const Case cases[] = {
        {"the rest, as asked",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" + withLength(rest),
                rest),
         kUpdateSuccess},
        {"the range starts at 0: an overlap",
         answer("206 Partial Content\r\nContent-Range: bytes 0-999/1000\r\n" + withLength(whole),
                whole),
         kUpdateFail},
        {"the range starts at 500: a gap",
         answer("206 Partial Content\r\nContent-Range: bytes 500-999/1000\r\n" + withLength(gap),
                gap),
         kUpdateFail},
        {"a partial answer without Content-Range",
         answer("206 Partial Content\r\n" + withLength(whole), whole), kUpdateFail},
        {"a Content-Range without a start",
         answer("206 Partial Content\r\nContent-Range: bytes */1000\r\n" + withLength(whole),
                whole),
         kUpdateFail},
        {"a Content-Range in another unit",
         answer("206 Partial Content\r\nContent-Range: items 400-999/1000\r\n" + withLength(rest),
                rest),
         kUpdateFail},
        {"a multipart answer",
         answer("206 Partial Content\r\nContent-Type: multipart/byteranges; boundary=B\r\n",
                "--B\r\nContent-Range: bytes 400-999/1000\r\n\r\n" + rest + "\r\n--B--\r\n"),
         kUpdateFail},
        {"a redirect to the file",
         answer("302 Found\r\nLocation: /elsewhere.bin\r\n" + withLength(rest), rest),
         kUpdateFail},
        {"a body shorter than its length",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\nContent-Length: 900\r\n",
                rest),
         kUpdateFail, false},
        {"a body longer than its length: the length counts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" + withLength(rest),
                rest + "trailing garbage"),
         kUpdateSuccess},
        {"a length past the range it names: the range counts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" +
                    withLength(rest + "trailing garbage"),
                rest + "trailing garbage"),
         kUpdateSuccess},
        {"a body past the range it names, ended by the close: the range counts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n",
                rest + "trailing garbage"),
         kUpdateSuccess},
        {"a length short of the range it names",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" +
                    withLength(rest.substr(0, 500)),
                rest.substr(0, 500)),
         kUpdateFail, false},
        {"a part that ends before the total it names",
         answer("206 Partial Content\r\nContent-Range: bytes 400-699/1000\r\n" +
                    withLength(rest.substr(0, 300)),
                rest.substr(0, 300)),
         kUpdateFail, false},
        {"a part that ends before the total it names, ended by the close",
         answer("206 Partial Content\r\nContent-Range: bytes 400-699/1000\r\n",
                rest.substr(0, 300)),
         kUpdateFail, false},
        {"a part of a file of unknown length, ending where it says",
         answer("206 Partial Content\r\nContent-Range: bytes 400-699/*\r\n" +
                    withLength(rest.substr(0, 300)),
                rest.substr(0, 300)),
         kUpdateSuccess, true, "400-", 700},
        {"a Content-Range without its end",
         answer("206 Partial Content\r\nContent-Range: bytes 400-/1000\r\n" + withLength(rest),
                rest),
         kUpdateFail},
        {"a Content-Range that ends before it starts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-399/1000\r\n" + withLength(rest),
                rest),
         kUpdateFail},
        {"a chunk size that is no number",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
                "Transfer-Encoding: chunked\r\n",
                "zz\r\n" + rest + "\r\n0\r\n\r\n"),
         kUpdateFail},
        {"a chunk size past 64 bits",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
                "Transfer-Encoding: chunked\r\n",
                "fffffffffffffffffffff\r\n" + rest + "\r\n0\r\n\r\n"),
         kUpdateFail},
        {"a chunk longer than its size",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
                "Transfer-Encoding: chunked\r\n",
                "10\r\n" + rest + "\r\n0\r\n\r\n"),
         kUpdateFail, false},
        {"a closed range, as asked",
         answer("206 Partial Content\r\nContent-Range: bytes 400-699/1000\r\n" +
                    withLength(rest.substr(0, 300)),
                rest.substr(0, 300)),
         kUpdateSuccess, true, "400-699", 700},
        {"a closed range past the end of the file: the file's end counts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" + withLength(rest),
                rest),
         kUpdateSuccess, true, "400-1999", 1000},
        {"a closed range, a part that ends before it and before the total",
         answer("206 Partial Content\r\nContent-Range: bytes 400-499/1000\r\n" +
                    withLength(rest.substr(0, 100)),
                rest.substr(0, 100)),
         kUpdateFail, false, "400-699"},
        {"a part past the end asked for: the end asked counts",
         answer("206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n" + withLength(rest),
                rest),
         kUpdateSuccess, true, "400-699", 700},
        {"the whole file for a closed range: it starts over, up to the end asked",
         answer("200 OK\r\n" + withLength(whole), whole), kUpdateSuccess, true, "400-699", 700},
        {"the whole file, shorter than the closed range asked",
         answer("200 OK\r\n" + withLength(whole), whole), kUpdateSuccess, true, "400-1999", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
        RawHttpPeer peer(c.reply);
        testing::internal::CaptureStdout();
        m_update->downloadAssertFile(peer.url().c_str(), 5, m_file.c_str(), c.range);
        const signed char state = finish();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(state, c.state);
        if (c.state == kUpdateFail) {
            // The scripts see only the state: the log says why, and where.
            EXPECT_NE(log.find("VersionUpdate: "), std::string::npos) << log;
            EXPECT_NE(log.find(peer.url()), std::string::npos) << log;
        }
        if (c.state == kUpdateSuccess) {
            EXPECT_EQ(readFile(m_file), m_remote.substr(0, c.size));
        } else if (c.untouched) {
            EXPECT_EQ(readFile(m_file), m_remote.substr(0, 400));
        } else {
            EXPECT_EQ(m_remote.compare(0, readFile(m_file).size(), readFile(m_file)), 0);
        }
    }
}

// A server may answer a resume with less than the rest of the file, saying so
// in its Content-Range. The download fails, with a line that names the URL and
// the sizes, and keeps the bytes it got in order: the scripts' next resume,
// from the file's new length, gets the rest.
TEST_F(BadHttpPeerTest, APartShortOfTheStatedTotalFailsAndTheNextResumeEndsIt) {
    ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
    {
        RawHttpPeer peer(answer("206 Partial Content\r\nContent-Range: bytes 400-699/1000\r\n" +
                                    withLength(m_remote.substr(400, 300)),
                                m_remote.substr(400, 300)));
        testing::internal::CaptureStdout();
        m_update->downloadAssertFile(peer.url().c_str(), 5, m_file.c_str(), "400-");
        const signed char state = finish();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(state, kUpdateFail);
        EXPECT_NE(log.find("VersionUpdate: the partial answer ends at byte 699 where byte 999 "
                           "was asked for (the file has 1000 bytes, it says); the download "
                           "failed and the bytes received are kept: " +
                           peer.url()),
                  std::string::npos)
            << log;
        EXPECT_EQ(readFile(m_file), m_remote.substr(0, 700));
    }
    RawHttpPeer rest(answer("206 Partial Content\r\nContent-Range: bytes 700-999/1000\r\n" +
                                withLength(m_remote.substr(700)),
                            m_remote.substr(700)));
    m_update->downloadAssertFile(rest.url().c_str(), 5, m_file.c_str(), "700-");
    EXPECT_EQ(finish(), kUpdateSuccess);
    EXPECT_EQ(readFile(m_file), m_remote);
}

// Fields whose name begins with "HTTP", in the headers or in the trailer of a
// chunked body, are no new answer, nor is a trailer that begins as a status
// line does; the status line after an interim answer is one. A resume still
// gives the remote file, and its state says so.
TEST_F(BadHttpPeerTest, HeaderLinesThatLookLikeAStatusLineDoNotStartANewAnswer) {
    const std::string rest = m_remote.substr(400);
    const auto chunked = [](const std::string& body, const std::string& trailer) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx", body.size());
        return std::string(size) + "\r\n" + body + "\r\n0\r\n" + trailer + "\r\n\r\n";
    };
    const std::string partial = "206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n";
    struct Case {
        const char* name;
        std::string reply;
    };
    const Case cases[] = {
        {"the whole file, a trailer named HTTP-...",
         answer("200 OK\r\nTransfer-Encoding: chunked\r\n", chunked(m_remote, "HTTP-Note: 1"))},
        {"the rest, a trailer named HTTP-...",
         answer(partial + "Transfer-Encoding: chunked\r\n", chunked(rest, "HTTP-Note: 1"))},
        {"the rest, a header named HTTP-... after its range",
         answer(partial + "HTTP-Note: 1\r\n" + withLength(rest), rest)},
        {"the whole file, a trailer named HTTP/...",
         answer("200 OK\r\nTransfer-Encoding: chunked\r\n", chunked(m_remote, "HTTP/1.1: 200"))},
        {"the rest, a trailer named HTTP/...",
         answer(partial + "Transfer-Encoding: chunked\r\n", chunked(rest, "HTTP/1.1: 200"))},
        {"the rest after an interim answer, whose range is not its own",
         answer("103 Early Hints\r\nContent-Range: bytes 0-999/1000\r\n\r\nHTTP/1.1 " + partial +
                    withLength(rest),
                rest)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_file, m_remote.substr(0, 400)));
        RawHttpPeer peer(c.reply);
        testing::internal::CaptureStdout();
        m_update->downloadAssertFile(peer.url().c_str(), 5, m_file.c_str(), "400-");
        const signed char state = finish();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(state, kUpdateSuccess) << log;
        EXPECT_EQ(readFile(m_file), m_remote) << log;
    }
}

// A peer that sends header lines for ever: the download ends in a failure.
TEST_F(BadHttpPeerTest, EndlessHeadersEndTheDownload) {
    ASSERT_TRUE(writeFile(m_file, "kept"));
    RawHttpPeer peer("HTTP/1.1 200 OK\r\n", true);
    m_update->downloadAssertFile(peer.url().c_str(), 5, m_file.c_str(), nullptr);
    EXPECT_EQ(finish(), kUpdateFail);
    EXPECT_EQ(readFile(m_file), "kept");
}

// The range text goes into the request's Range line: a line break in it would
// add header lines of the script's making to the request. Such a range is
// refused before anything is sent, and the file is left as it was; ranges
// of every other form still reach the server as they are.
TEST_F(BadHttpPeerTest, ARangeWithALineBreakSendsNothing) {
    RawHttpPeer peer(answer("200 OK\r\n" + withLength(m_remote), m_remote));
    struct Case {
        const char* name;
        const char* range;
        // The Range line the server sees; null when nothing may be sent.
        const char* sent;
    };
    const Case cases[] = {
        {"CR LF and a header", "0-\r\nX-Injected: 1", nullptr},
        {"LF and a header", "0-\nX-Injected: 2", nullptr},
        {"a lone CR", "0-\rX-Injected: 3", nullptr},
        {"a tab", "0-\t", nullptr},
        {"an open range", "0-", "Range: bytes=0-\r\n"},
        {"a text the server may ignore", "abc", "Range: bytes=abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_file, ""));
        const size_t before = peer.requests().size();
        testing::internal::CaptureStdout();
        m_update->downloadAssertFile(peer.url().c_str(), 5, m_file.c_str(), c.range);
        const signed char state = finish();
        const std::string log = testing::internal::GetCapturedStdout();
        const std::vector<std::string> requests = peer.requests();
        if (c.sent == nullptr) {
            EXPECT_EQ(state, kUpdateFail);
            EXPECT_EQ(requests.size(), before);
            for (const std::string& request : requests) {
                EXPECT_EQ(request.find("X-Injected"), std::string::npos) << request;
            }
            EXPECT_NE(log.find("VersionUpdate: downloadAssertFile refused: the range holds a "
                               "control character"),
                      std::string::npos)
                << log;
            EXPECT_EQ(readFile(m_file), "");
        } else {
            EXPECT_EQ(state, kUpdateSuccess);
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_NE(requests.back().find(c.sent), std::string::npos) << requests.back();
            EXPECT_EQ(readFile(m_file), m_remote);
        }
    }
}

// Zip entries written by hand, so that their headers may lie.
struct RawEntry {
    std::string name;
    std::string data;            // as stored (deflated when `deflated`)
    std::uint32_t size;          // the uncompressed size the headers claim
    std::uint32_t crc;           // the CRC the headers claim
    bool deflated = false;
    std::uint32_t unixMode = 0;  // 0: no Unix attributes
    int method = -1;             // the method the headers name; -1: by `deflated`
    std::string localName = std::string();  // the name in the local header; "": `name`
    // Listed in the directory only, at `listedAt`: its header and data are
    // somewhere in what the other entries wrote.
    bool unwritten = false;
    std::uint32_t listedAt = 0;
    // The size given in zip64 extra fields, 0xFFFFFFFF in the headers' own
    // field, as some archivers write it (Info-ZIP's zip -fz).
    bool zip64Size = false;
};

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The fields the local header and the central directory's record share, from
// the version needed to extract up to the name's length.
void putSharedFields(std::string& out, const RawEntry& e) {
    put16(out, e.zip64Size ? 45 : 20);
    put16(out, 0);
    put16(out, e.method >= 0 ? static_cast<unsigned>(e.method) : e.deflated ? 8 : 0);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put32(out, e.zip64Size ? 0xFFFFFFFFu : e.size);
    put16(out, static_cast<unsigned>(e.name.size()));
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// The zip64 extra field of an entry: its size, and in the local header its
// compressed size too; empty without zip64Size.
std::string zip64Extra(const RawEntry& e, bool local) {
    std::string extra;
    if (!e.zip64Size) return extra;
    put16(extra, 1);
    put16(extra, local ? 16 : 8);
    put64(extra, e.size);
    if (local) put64(extra, e.data.size());
    return extra;
}

std::string rawZip(const std::vector<RawEntry>& entries) {
    std::string out;
    std::string central;
    for (const RawEntry& e : entries) {
        const std::uint32_t offset = e.unwritten ? e.listedAt : static_cast<std::uint32_t>(out.size());
        if (!e.unwritten) {
            put32(out, 0x04034b50);
            putSharedFields(out, e);
            put16(out, static_cast<unsigned>(zip64Extra(e, true).size()));
            out += e.localName.empty() ? e.name : e.localName;
            out += zip64Extra(e, true);
            out += e.data;
        }

        put32(central, 0x02014b50);
        put16(central, e.unixMode != 0 ? (3u << 8) | 20 : 20);
        putSharedFields(central, e);
        put16(central, static_cast<unsigned>(zip64Extra(e, false).size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.unixMode << 16);
        put32(central, offset);
        central += e.name;
        central += zip64Extra(e, false);
    }
    const std::uint32_t centralAt = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

std::uint32_t crcOf(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflateRaw(const std::string& data) {
    z_stream stream = {};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

class LyingPackageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.path().empty());
        m_dest = m_root.path() + "/update";
        m_zip = m_root.path() + "/package.zip";
        ASSERT_TRUE(makeDirs(m_dest));
        ASSERT_TRUE(writeFile(m_dest + "/main.lua", "old"));
    }

    // Installs the package with its true digest: the archive is what its
    // publisher made, and must still not install a file it does not hold.
    bool install(const std::vector<RawEntry>& entries, std::string* error) {
        EXPECT_TRUE(writeFile(m_zip, rawZip(entries)));
        return PackageInstaller::install(m_zip, PackageInstaller::sha256OfFile(m_zip), m_dest,
                                         error);
    }

    TempFolder m_root;
    std::string m_dest;
    std::string m_zip;
};

// An entry whose headers claim more bytes than its data holds would be
// installed cut short, its CRC never checked; it fails the package instead.
// One that claims fewer fails its CRC check.
TEST_F(LyingPackageTest, EntriesThatLieAboutTheirSizeFailThePackage) {
    const std::string script = "return { version = 2, text = '" + std::string(200, 'n') + "' }";
    const std::string half = script.substr(0, script.size() / 2);
    const std::uint32_t size = static_cast<std::uint32_t>(script.size());
    struct Case {
        const char* name;
        RawEntry entry;
        bool installs;
    };
    const Case cases[] = {
        {"stored, honest", {"main.lua", script, size, crcOf(script)}, true},
        {"deflated, honest", {"main.lua", deflateRaw(script), size, crcOf(script), true}, true},
        {"stored, half the data", {"main.lua", half, size, crcOf(script)}, false},
        {"deflated, half the data", {"main.lua", deflateRaw(half), size, crcOf(script), true},
         false},
        {"stored, claims more than it holds", {"main.lua", script, size + 100, crcOf(script)},
         false},
        {"deflated, claims more than it holds",
         {"main.lua", deflateRaw(script), size + 100, crcOf(script), true}, false},
        {"stored, claims fewer than it holds", {"main.lua", script, size - 10, crcOf(script)},
         false},
        {"deflated, claims fewer than it holds",
         {"main.lua", deflateRaw(script), size - 10, crcOf(script), true}, false},
        {"empty, claims bytes", {"main.lua", "", 10, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_dest + "/main.lua", "old"));
        std::string error;
        EXPECT_EQ(install({c.entry}, &error), c.installs) << error;
        EXPECT_EQ(readFile(m_dest + "/main.lua"), c.installs ? script : "old");
        EXPECT_EQ(error.empty(), c.installs) << error;
    }
}

// Only stored and deflated entries can be unpacked. One of another method
// (bzip2, LZMA) fails the package with a reason that names the method,
// however its sizes and CRC were set: bzip2 data used to be installed as it
// was stored, its CRC never checked.
TEST_F(LyingPackageTest, EntriesOfAnotherCompressionMethodFailThePackage) {
    const std::string data = "return 'new'";
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    struct Case {
        const char* name;
        RawEntry entry;
    };
    const Case cases[] = {
        {"bzip2, the CRC of the stored bytes", {"main.lua", data, size, crcOf(data), false, 0, 12}},
        {"bzip2, a wrong CRC", {"main.lua", data, size, 0xDEADBEEF, false, 0, 12}},
        {"LZMA", {"main.lua", data, size, crcOf(data), false, 0, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_dest + "/main.lua", "old"));
        std::string error;
        EXPECT_FALSE(install({c.entry}, &error));
        EXPECT_EQ(readFile(m_dest + "/main.lua"), "old");
        EXPECT_EQ(error, "main.lua is compressed with method " + std::to_string(c.entry.method) +
                             ", which cannot be unpacked");
    }
}

// A packer writes each file once. A package that lists one twice, under the
// same name or one that leads to the same file, would install whichever came
// last while a listing of it shows the first: it fails, naming the entry, and
// installs nothing.
TEST_F(LyingPackageTest, AFileListedTwiceFailsThePackage) {
    const auto stored = [](const std::string& name, const std::string& data) {
        return RawEntry{name, data, static_cast<std::uint32_t>(data.size()), crcOf(data)};
    };
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
        const char* refused;
    };
    const Case cases[] = {
        {"the same name",
         {stored("main.lua", "return 'checked'"), stored("main.lua", "return 'installed'")},
         "main.lua"},
        {"the same file through ./",
         {stored("main.lua", "return 'checked'"), stored("./main.lua", "return 'installed'")},
         "./main.lua"},
        {"the same file through //",
         {stored("lib/", ""), stored("lib/util.lua", "return 1"),
          stored("lib//util.lua", "return 2"), stored("main.lua", "return 'new'")},
         "lib//util.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(install(c.entries, &error));
        EXPECT_EQ(error, std::string("entry refused (listed twice): ") + c.refused);
        const std::map<std::string, std::string> untouched = {{"main.lua", "old"}};
        EXPECT_EQ(snapshot(m_dest), untouched);
    }
}

// An entry is named twice: in the archive's directory, which the unpack
// reads, and in the header before its data, which a reader that streams the
// archive shows. A package whose two names differ would install a file that
// such a listing does not show: it fails, naming both, and installs nothing.
TEST_F(LyingPackageTest, AnEntryNamedOtherwiseBeforeItsDataFailsThePackage) {
    const std::string data = "return 'installed'";
    RawEntry entry{"main.lua", data, static_cast<std::uint32_t>(data.size()), crcOf(data)};
    entry.localName = "note.txt";
    std::string error;
    EXPECT_FALSE(install({entry}, &error));
    EXPECT_EQ(error, "entry refused (its local header names it note.txt): main.lua");
    const std::map<std::string, std::string> untouched = {{"main.lua", "old"}};
    EXPECT_EQ(snapshot(m_dest), untouched);
}

// The unpack reads each entry from where the archive's directory puts its
// header. An entry whose header and data lie inside another entry's data is
// seen by no reader that walks the archive from its start (to such a reader
// they are bytes of that other entry): it fails the package, naming both, and
// nothing is installed, whichever of the two the directory lists first.
TEST_F(LyingPackageTest, AnEntryInsideAnotherEntrysDataFailsThePackage) {
    const auto stored = [](const std::string& name, const std::string& data) {
        return RawEntry{name, data, static_cast<std::uint32_t>(data.size()), crcOf(data)};
    };
    const RawEntry hidden = stored("main.lua", "return 'installed'");
    std::string hiddenBytes = rawZip({hidden});
    hiddenBytes.resize(30 + hidden.name.size() + hidden.data.size());  // its header and data
    const RawEntry outer = stored("note.txt", hiddenBytes);
    RawEntry inner = hidden;
    inner.unwritten = true;
    inner.listedAt = static_cast<std::uint32_t>(30 + outer.name.size());
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
        const char* error;
    };
    const Case cases[] = {
        {"listed after the entry it lies in", {outer, inner},
         "entry refused (it overlaps note.txt): main.lua"},
        {"listed before the entry it lies in", {inner, outer},
         "entry refused (it overlaps main.lua): note.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(install(c.entries, &error));
        EXPECT_EQ(error, c.error);
        const std::map<std::string, std::string> untouched = {{"main.lua", "old"}};
        EXPECT_EQ(snapshot(m_dest), untouched);
    }
}

// An archiver may give an entry's size in a zip64 extra field, with
// 0xFFFFFFFF in the 32-bit field, whatever the size (Info-ZIP's zip -fz does,
// for every entry). Such a package installs as any other; its entries are
// still held to their size and CRC.
TEST_F(LyingPackageTest, SizesGivenInZip64ExtraFieldsAreRead) {
    const std::string script = "return { version = 2, text = '" + std::string(200, 'n') + "' }";
    const std::uint32_t size = static_cast<std::uint32_t>(script.size());
    const auto zip64 = [](RawEntry e) {
        e.zip64Size = true;
        return e;
    };
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
        std::string installed;  // main.lua afterwards
        const char* error;      // "": installs
    };
    const Case cases[] = {
        {"stored", {zip64({"lib/", "", 0, 0}), zip64({"main.lua", script, size, crcOf(script)}),
                    zip64({"lib/util.lua", "return 1", 8, crcOf("return 1")})}, script, ""},
        {"deflated", {zip64({"main.lua", deflateRaw(script), size, crcOf(script), true})}, script,
         ""},
        {"empty", {zip64({"main.lua", "", 0, crcOf("")})}, "", ""},
        {"a size that is not the data's",
         {zip64({"main.lua", deflateRaw(script), size + 1, crcOf(script), true})}, "old",
         "the entry holds 233 bytes where its header says 234: "},
        {"data that fails its CRC", {zip64({"main.lua", script, size, crcOf(script) ^ 1})}, "old",
         "the entry fails its CRC check: main.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(m_dest + "/main.lua", "old"));
        std::string error;
        EXPECT_EQ(install(c.entries, &error), *c.error == '\0') << error;
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
        EXPECT_EQ(readFile(m_dest + "/main.lua"), c.installed);
    }
}

// A package of many entries that fails on one of them says which: the line
// the scripts' log gets names the entry whatever went wrong with it.
TEST_F(LyingPackageTest, AnEntryThatCannotBeUnpackedIsNamed) {
    const std::string script = "return { version = 2, text = '" + std::string(200, 'n') + "' }";
    const std::uint32_t size = static_cast<std::uint32_t>(script.size());
    const RawEntry first{"first.lua", "return 1", 8, crcOf("return 1")};
    RawEntry pastTheEnd{"lib.lua", script, size, crcOf(script)};
    pastTheEnd.unwritten = true;
    pastTheEnd.listedAt = 100000;
    std::string garbled = deflateRaw(script);
    garbled.replace(0, 4, "\xFF\xFF\xFF\xFF");
    struct Case {
        const char* name;
        RawEntry entry;
        const char* error;
    };
    const Case cases[] = {
        {"a local header past the end of the archive", pastTheEnd,
         "cannot open the entry: lib.lua"},
        {"damaged compressed data", {"lib.lua", garbled, size, crcOf(script), true},
         "the entry is damaged: lib.lua"},
        {"data that fails its CRC", {"lib.lua", script, size, crcOf(script) ^ 1},
         "the entry fails its CRC check: lib.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(install({first, c.entry}, &error));
        EXPECT_EQ(error, c.error);
        const std::map<std::string, std::string> untouched = {{"main.lua", "old"}};
        EXPECT_EQ(snapshot(m_dest), untouched);
    }
}

// A symbolic link stored in the package is unpacked as a plain file holding
// the link's text: nothing is written where it points.
TEST_F(LyingPackageTest, LinkEntriesBecomePlainFiles) {
    const std::string target = m_root.path() + "/outside";
    ASSERT_TRUE(makeDirs(target));
    const std::string text = target;
    std::string error;
    ASSERT_TRUE(install({{"link", text, static_cast<std::uint32_t>(text.size()), crcOf(text),
                          false, 0120777}},
                        &error))
        << error;
    struct stat info;
    ASSERT_EQ(lstat((m_dest + "/link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(readFile(m_dest + "/link"), text);
    EXPECT_TRUE(snapshot(target).empty());
}

}  // namespace

