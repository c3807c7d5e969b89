// DecompressionTest.cpp: zlib and gzip inflation, gzip files and CCZ
// containers, including truncated and corrupted input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "FilesTestSupport.h"
#include "platform/CCFileUtils.h"
#include "support/zip_support/ZipUtils.h"

using files_test::TempDir;

namespace {

// Gives the same bytes on each run. The i / 13 term shifts the pattern by one every 13 bytes: byte
// 1 is 7, byte 12 is 84, and byte 13 is 91 + 1 = 92. Only the low 8 bits are kept.
std::string sampleData(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
    return data;
}

// windowBits 15: zlib wrapper; 31: gzip wrapper.
std::string deflateWith(const std::string& data, int windowBits) {
    z_stream s;
    // Zeroed allocator fields tell zlib to use its own allocation functions, so this must come
    // before the init call.
    std::memset(&s, 0, sizeof(s));
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can write the
    // whole stream and must report Z_STREAM_END. The unused tail is cut off by the resize below.
    std::string out(deflateBound(&s, data.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Builds a 16-byte header followed by a zlib stream. The two-byte type and version and the
// four-byte length are stored high byte first, and bytes 8 to 11 stay zero. The default
// claimedLength stands for the true size, so 0xFFFFFFFF itself can't be put in a header this way.
std::string ccz(const std::string& data, const char* signature = "CCZ!", int type = 0,
                int version = 2, std::uint32_t claimedLength = 0xFFFFFFFFu) {
    const std::uint32_t length = claimedLength == 0xFFFFFFFFu ? data.size() : claimedLength;
    std::string header(16, '\0');
    std::memcpy(&header[0], signature, 4);
    header[4] = static_cast<char>(type >> 8);
    header[5] = static_cast<char>(type);
    header[6] = static_cast<char>(version >> 8);
    header[7] = static_cast<char>(version);
    // A length of 3000 is 0x00000BB8, so bytes 12 to 15 become 00, 00, 0B and B8.
    for (int i = 0; i < 4; ++i) header[12 + i] = static_cast<char>(length >> (24 - 8 * i));
    return header + deflateWith(data, 15);
}

// Owns the buffer that an inflate call hands back through its pointer argument, and frees it even
// when an ASSERT leaves the test early. It uses delete[], so the buffer must come from new[].
// Don't copy it, or two objects would free the same buffer.
struct Out {
    unsigned char* data = nullptr;
    ~Out() { delete[] data; }
    // Takes n on trust: the buffer carries no length, so pass the size the inflate call returned,
    // after checking it.
    std::string text(std::size_t n) const { return std::string(reinterpret_cast<char*>(data), n); }
};

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(InflateMemory, ZlibAndGzipGiveTheSameBytes) {
    const std::string data = sampleData(100);
    for (int windowBits : {15, 31}) {
        SCOPED_TRACE(windowBits);
        const std::string packed = deflateWith(data, windowBits);
        Out out;
        // A 16-byte first buffer has to double three times.
        const unsigned int n = ccInflateMemoryWithHint(bytes(packed), packed.size(), &out.data, 16);
        ASSERT_EQ(n, 100u);
        EXPECT_EQ(out.text(n), data);
    }
    // 614400 bytes through the call that takes no hint, so the output buffer is left to the
    // function's own sizing.
    const std::string big = sampleData(600 * 1024);
    const std::string packed = deflateWith(big, 15);
    Out out;
    const unsigned int n = ccInflateMemory(bytes(packed), packed.size(), &out.data);
    ASSERT_EQ(n, big.size());
    EXPECT_EQ(out.text(n), big);
}

TEST(InflateMemory, BadStreamsFailWithoutLooping) {
    const std::string packed = deflateWith(sampleData(5000), 15);
    std::string corrupt = packed;
    // XOR with a value other than zero changes the byte whatever it was, so the stream is sure to
    // differ from the packed one.
    corrupt[packed.size() / 2] ^= 0xFF;
    corrupt[packed.size() / 2 + 1] ^= 0x55;
    // The truncated rows start as valid zlib streams but run out of input before the end marker,
    // where a loop that only waits for the end would never finish. The last row is a whole, valid
    // stream: it is refused for its hint, because doubling a zero-sized buffer leaves it at zero.
    const struct {
        const char* what;
        std::string input;
        unsigned int hint;
    } kCases[] = {{"truncated", packed.substr(0, packed.size() / 2), 256},
                  {"truncated, tiny hint", packed.substr(0, 40), 1},
                  {"corrupt", corrupt, 256},
                  {"not compressed", "plain text, no header", 256},
                  {"empty", "", 256},
                  {"zero hint", packed, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Out out;
        // A value other than null, so a call that fails without touching the pointer is caught by
        // the null check below.
        out.data = reinterpret_cast<unsigned char*>(1);  // must be overwritten
        EXPECT_EQ(ccInflateMemoryWithHint(bytes(c.input), c.input.size(), &out.data, c.hint), 0u);
        EXPECT_EQ(out.data, nullptr);
    }
}

// A caller's limit: output up to it inflates whatever the first buffer, one
// byte more is refused.
TEST(InflateMemory, ALimitRefusesLongerStreams) {
    const std::string data = sampleData(5000);
    const std::string packed = deflateWith(data, 31);
    // Growing from 16 by doubling goes from 4096 to 8192, past the limit of 5000, so the limit
    // must be measured against the output and not the buffer. In the row 8192 / 4999 the first
    // buffer could hold all 5000 bytes, yet the stream is still refused. A limit of 0 means no
    // output at all, not unlimited.
    const struct {
        unsigned int hint;
        unsigned int limit;
        unsigned int expected;
    } kCases[] = {{16, 5000, 5000}, {4096, 5000, 5000}, {100000, 5000, 5000},
                  {16, 4999, 0},    {8192, 4999, 0},    {16, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hint << " / " << c.limit);
        Out out;
        const unsigned int n =
            ccInflateMemoryWithHintAndLimit(bytes(packed), packed.size(), &out.data, c.hint, c.limit);
        EXPECT_EQ(n, c.expected);
        // The pointer is null exactly when the stream is refused, so no partial output reaches the
        // caller.
        EXPECT_EQ(out.data == nullptr, c.expected == 0);
        if (n > 0) {
            EXPECT_EQ(out.text(n), data);
        }
    }
}

TEST(InflateFiles, GzipFiles) {
    TempDir dir;
    const std::string data = sampleData(1300 * 1024);  // several chunk doublings
    const std::string gz = deflateWith(data, 31);
    const std::string good = dir.write("good.gz", gz);
    Out out;
    ASSERT_EQ(ccInflateGZipFile(good.c_str(), &out.data), static_cast<int>(data.size()));
    EXPECT_EQ(out.text(data.size()), data);

    std::string corrupt = gz;
    corrupt[gz.size() / 3] ^= 0xFF;
    // The last path is never written, so it tests the failure to open a file. The other two open
    // but fail while being read.
    const std::string kBad[] = {dir.write("cut.gz", gz.substr(0, gz.size() / 2)),
                                dir.write("corrupt.gz", corrupt), dir.path() + "missing.gz"};
    for (const std::string& path : kBad) {
        SCOPED_TRACE(path);
        Out bad;
        // Failure is -1 here, while the memory functions above return 0.
        EXPECT_EQ(ccInflateGZipFile(path.c_str(), &bad.data), -1);
        EXPECT_EQ(bad.data, nullptr);
    }
    Out none;
    EXPECT_EQ(ccInflateGZipFile(nullptr, &none.data), -1);
}

TEST(InflateFiles, CczContainers) {
    TempDir dir;
    files_test::resetFileUtils(dir.path());
    const std::string data = sampleData(3000);
    dir.write("tex.ccz", ccz(data));
    Out out;
    ASSERT_EQ(ccInflateCCZFile("tex.ccz", &out.data), 3000);  // resolved on the search paths
    EXPECT_EQ(out.text(3000), data);

    std::string corruptPayload = ccz(data);
    // The header takes 16 bytes, so byte 30 is byte 14 of the payload, beyond the two bytes that
    // open a zlib stream.
    corruptPayload[30] ^= 0xFF;
    // The cuts at 15 and 16 bytes lie on either side of a whole header. The claims of 3001 and
    // 2999 surround the true 3000, so the length must match exactly. The 20 MiB claim sits on a
    // payload of a few bytes, and deflate can expand data only about a thousandfold, so it can be
    // refused before a buffer of that size is made.
    const struct {
        const char* what;
        std::string file;
    } kBad[] = {{"version 3", ccz(data, "CCZ!", 0, 3)},
                {"compression 1", ccz(data, "CCZ!", 1, 2)},
                {"enciphered", ccz(data, "CCZp", 0, 0)},
                {"other signature", ccz(data, "PVR!", 0, 0)},
                {"short", ccz(data).substr(0, 15)},
                {"empty", ""},
                {"header only", ccz(data).substr(0, 16)},
                {"length beyond the cap", ccz(data, "CCZ!", 0, 2, 0xFFFFFFF0u)},
                {"length the payload cannot hold", ccz("tiny", "CCZ!", 0, 2, 20 * 1024 * 1024)},
                {"length larger than the data", ccz(data, "CCZ!", 0, 2, 3001)},
                {"length smaller than the data", ccz(data, "CCZ!", 0, 2, 2999)},
                {"truncated payload", ccz(data).substr(0, 40)},
                {"corrupt payload", corruptPayload}};
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the name to look up stays the same and only the
        // content differs.
        dir.write("bad.ccz", c.file);
        Out bad;
        EXPECT_EQ(ccInflateCCZFile("bad.ccz", &bad.data), -1);
        EXPECT_EQ(bad.data, nullptr);
    }
    Out missing;
    EXPECT_EQ(ccInflateCCZFile("missing.ccz", &missing.data), -1);
    // The shared file utilities were set up with this test's directory, so they are dropped before
    // a later test can use them.
    CCFileUtils::purgeFileUtils();
}

}  // namespace
