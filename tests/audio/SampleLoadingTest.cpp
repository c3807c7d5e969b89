// SampleLoadingTest.cpp: sound files to PCM data, bad and oversized files, the buffer
// manager's ids and the background loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "AudioTestSupport.h"
#include "CDBufferLoadRequest.h"
#include "CDBufferManager.h"
#include "CDConfig.h"
#include "CDNotificationCenter.h"
#include "CDPcmLoader.h"
#include "CDSoundEngine.h"
#include "CDUtilities.h"
#include "base/CCArray.h"
#include "platform/CCFileUtils.h"
#include "support/DamagedOggFile.h"

namespace {

using audiotest::ScratchDir;
using audiotest::WavSpec;
using audiotest::wavFile;

using audiotest::Pcm;

void load(const std::string& path, Pcm& out) {
    out.data = CDLoadPcmForOpenAL(path.c_str(), &out.size, &out.format, &out.rate);
}

TEST(SampleLoading, ReaderFollowsTheExtension) {
    struct Case {
        const char* path;
        bool pcmReader;
    };
    const Case cases[] = {
        {"a.wav", true}, {"b/A.WAV", true}, {"c.Wav", true}, {"noext", true}, {"dir.d/noext", true},
        {"x.caf", false}, {"x.mp3", false}, {"x.ogg", false}, {"x.wav.ogg", false}, {"x.wave", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CDPcmPathSelectsAudioFileReader(c.path), c.pcmReader);
    }
}

TEST(SampleLoading, PcmFilesKeepTheirLayoutAndOtherFilesBecomeSixteenBit) {
    ScratchDir dir("layouts");
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
        int size;
        int format;
        int rate;
    };
    WavSpec stereo16;
    stereo16.channels = 2;
    stereo16.sampleRate = 11025;
    stereo16.frames = 11025;  // one second
    WavSpec mono8;
    mono8.bitsPerSample = 8;
    mono8.sampleRate = 8000;
    mono8.frames = 8000;
    const Case cases[] = {
        {"stereo.wav", wavFile(stereo16), 4 * 11025, kCDFormatStereo16, 11025},
        {"UPPER.WAV", wavFile(mono8), 8000, kCDFormatMono8, 8000},
        {"noextension", wavFile(mono8), 8000, kCDFormatMono8, 8000},
        // The same 8-bit sound in another container is converted to 16 bits.
        {"mono8.caf", audiotest::cafFile(1, 8000, 8, 8000), 2 * 8000, kCDFormatMono16, 8000},
        {"stereo16.caf", audiotest::cafFile(2, 22050, 16, 2205), 4 * 2205, kCDFormatStereo16, 22050},
        {"big.aiff", audiotest::aiffFile(1, 16000, 1600), 2 * 1600, kCDFormatMono16, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pcm pcm;
        load(dir.write(c.name, c.bytes), pcm);
        ASSERT_NE(pcm.data, nullptr);
        EXPECT_EQ(pcm.size, c.size);
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.rate, c.rate);
    }
}

TEST(SampleLoading, SignedEightBitSamplesAreShiftedToUnsigned) {
    ScratchDir dir("signed8");
    // An 8-bit file read as stored ends up in a .wav-named container of signed samples.
    const std::string path = dir.write("signed8.wav", audiotest::cafFile(1, 8000, 8, 800));
    Pcm pcm;
    load(path, pcm);
    ASSERT_NE(pcm.data, nullptr);
    EXPECT_EQ(pcm.format, kCDFormatMono8);
    const auto* bytes = static_cast<const unsigned char*>(pcm.data);
    // The tone starts at 0, which is 128 in unsigned samples.
    EXPECT_EQ(bytes[0], 0x80);
    int above = 0;
    int below = 0;
    for (int i = 0; i < pcm.size; ++i) (bytes[i] > 0x80 ? above : below)++;
    EXPECT_GT(above, pcm.size / 3);
    EXPECT_GT(below, pcm.size / 3);
}

// Every cut of a whole Ogg Vorbis file (tests/fixtures/audio/tone.ogg), and
// every byte of it changed with the page checksums made right again (so the
// damage reaches the codec, not only the container's check), loads or fails
// cleanly: no crash, and the leak check at exit finds nothing the failed opens
// left behind. A cut inside the header pages never loads; a cut after them
// that loads is the tone's mono 8000 Hz as 16-bit samples.
TEST(SampleLoading, CutOrChangedOggVorbisFilesLoadOrFailCleanly) {
    const char* fixtures = std::getenv("TEST_FIXTURES_DIR");
    ASSERT_NE(fixtures, nullptr);
    std::ifstream in(std::string(fixtures) + "/audio/tone.ogg", std::ios::binary);
    const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 2640u);  // the header pages end at 2640
    // The checksum of every whole page, computed again.
    auto withChecksums = [](std::vector<unsigned char> bytes) {
        std::size_t at = 0;
        while (at + 27 <= bytes.size() && std::equal(bytes.begin() + at, bytes.begin() + at + 4, "OggS")) {
            const std::size_t segments = bytes[at + 26];
            if (at + 27 + segments > bytes.size()) break;
            std::size_t length = 27 + segments;
            for (std::size_t i = 0; i < segments; ++i) length += bytes[at + 27 + i];
            if (at + length > bytes.size()) break;
            std::vector<unsigned char> page(bytes.begin() + at, bytes.begin() + at + length);
            std::fill(page.begin() + 22, page.begin() + 26, 0);
            const std::uint32_t crc = damaged_ogg::pageChecksum(page);
            for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
            at += length;
        }
        return bytes;
    };
    ScratchDir dir("ogg-sweep");
    const std::string path = dir.file("tone.ogg");
    auto loads = [&](const std::vector<unsigned char>& bytes, bool asTheTone) {
        dir.write("tone.ogg", bytes);
        Pcm pcm;
        load(path, pcm);
        if (pcm.data != nullptr && asTheTone) {
            EXPECT_EQ(pcm.format, kCDFormatMono16);
            EXPECT_EQ(pcm.rate, 8000);
        }
        return pcm.data != nullptr;
    };
    // Every other cut, every third byte: a few seconds under the sanitizers.
    for (std::size_t cut = 0; cut < whole.size(); cut += 2) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const bool loaded = loads(std::vector<unsigned char>(whole.begin(), whole.begin() + cut), true);
        if (cut < 2640) {
            EXPECT_FALSE(loaded);
        }
    }
    for (std::size_t at = 0; at < whole.size(); at += 3) {
        SCOPED_TRACE("byte changed at " + std::to_string(at));
        std::vector<unsigned char> changed = whole;
        changed[at] ^= 0xFF;
        loads(withChecksums(changed), false);
    }
    EXPECT_TRUE(loads(whole, true));
}

// tests/fixtures/audio/tone.ogg taken apart: a mono 8000 Hz Vorbis stream whose
// set-up header ends the page before its audio.
damaged_ogg::VorbisFile toneParts(std::vector<unsigned char>* bytes) {
    *bytes = audiotest::fixtureBytes("audio/tone.ogg");
    damaged_ogg::VorbisFile parts;
    EXPECT_TRUE(parts.read(*bytes)) << "tests/fixtures/audio/tone.ogg is not laid out as it was";
    return parts;
}

// A comment header: a title, then a comment of `length` bytes that declares
// `declaredLength`.
std::vector<unsigned char> commentHeader(std::size_t declaredLength, std::size_t length) {
    std::vector<unsigned char> packet = {3, 'v', 'o', 'r', 'b', 'i', 's', 4, 0, 0, 0, 't', 'e', 's', 't',
                                         2, 0, 0, 0, 10, 0, 0, 0};
    const char* title = "TITLE=tone";
    packet.insert(packet.end(), title, title + 10);
    for (int i = 0; i < 4; ++i) packet.push_back(static_cast<unsigned char>(declaredLength >> (8 * i)));
    const char* key = "LYRICS=";
    packet.insert(packet.end(), key, key + 7);
    packet.resize(packet.size() + length - 7, 'x');
    packet.push_back(1);  // framing
    return packet;
}

// The sound-file library decodes an Ogg Vorbis file whatever the length of its
// comment header (long tags, cover art), but it reads the header whole: the
// engine takes headers that end within the bound, and refuses longer ones
// before the library sees them, naming the bound. A damaged long header is
// refused as damaged (and leaks nothing, which the leak check at exit sees).
TEST(SampleLoading, OggVorbisFilesWithLongCommentHeadersLoadUpToTheBound) {
    std::vector<unsigned char> tone;
    const damaged_ogg::VorbisFile parts = toneParts(&tone);
    ASSERT_FALSE(HasFailure());

    // Headers of all but the last 128 KiB of the bound (the pages add less
    // than 0.5 %, the other headers a few kilobytes).
    const std::size_t kLong = static_cast<std::size_t>(kCDMaxOggVorbisHeaderBytes) - 128 * 1024;
    // Damage is looked for in a header of a few pages: the same reading, less to write.
    const std::size_t kShort = 70000;

    ScratchDir dir("ogg-long-comments");
    Pcm plain;
    load(dir.write("plain.ogg", tone), plain);
    ASSERT_NE(plain.data, nullptr);

    const std::vector<unsigned char> good = parts.withComments(commentHeader(kLong, kLong));
    ASSERT_GT(good.size(), tone.size() + kLong);
    Pcm pcm;
    load(dir.write("long.ogg", good), pcm);
    ASSERT_NE(pcm.data, nullptr) << "refused: " << CDSoundFileProblem(dir.file("long.ogg").c_str());
    EXPECT_EQ(pcm.format, kCDFormatMono16);
    EXPECT_EQ(pcm.rate, 8000);
    EXPECT_EQ(pcm.size, plain.size);
    EXPECT_EQ(std::memcmp(pcm.data, plain.data, static_cast<std::size_t>(plain.size)), 0);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* problem;
    };
    std::vector<unsigned char> cut = good;
    cut.resize(good.size() / 2);
    const std::size_t kBound = static_cast<std::size_t>(kCDMaxOggVorbisHeaderBytes);
    const Case refused[] = {
        {"cut inside the comments", cut, "damaged Ogg Vorbis data"},
        {"a comment longer than its header", parts.withComments(commentHeader(kShort + 2, kShort)),
         "damaged Ogg Vorbis data"},
        {"a comment length past 2^31", parts.withComments(commentHeader(0x80000000u, kShort)),
         "damaged Ogg Vorbis data"},
        {"no framing bit",
         [&] {
             std::vector<unsigned char> comments = commentHeader(kShort, kShort);
             comments.back() = 0;
             return parts.withComments(comments);
         }(),
         "damaged Ogg Vorbis data"},
        {"a comment as long as the bound", parts.withComments(commentHeader(kBound, kBound)),
         "Ogg Vorbis headers over 8 MiB"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Pcm none;
        load(dir.write("refused.ogg", c.bytes), none);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_STREQ(CDSoundFileProblem(dir.file("refused.ogg").c_str()), c.problem);
    }
}

// Header layouts the container library reads one way and a stricter reading
// another. The sound-file library tells a Vorbis stream by its first page's
// first bytes and reads packets as the container library assembles them: a
// page flagged as going on with a packet when none is unfinished, and a packet
// that goes on without the flag, play with the file's own samples; a first page
// whose first packet is empty or one byte long, before the identification
// header, is Vorbis to it and does not decode, so it is refused as damaged
// (handed on, the library failed and leaked; the leak check at exit sees it).
TEST(SampleLoading, OggVorbisHeaderLayoutsLoadAsTheSoundFileLibraryReadsThem) {
    std::vector<unsigned char> tone;
    const damaged_ogg::VorbisFile parts = toneParts(&tone);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(parts.headers[0].size(), 30u);
    using damaged_ogg::OggPage;

    // The identification header split at `at` into two packets.
    auto splitFirstPacket = [&](unsigned char at) {
        std::vector<OggPage> out(parts.pages.begin(), parts.pages.begin() + static_cast<long>(parts.audio));
        out[0].lacing = {at, static_cast<unsigned char>(30 - at)};
        return parts.withHeaderPages(out);
    };
    // An empty page flagged as going on with a packet, after the first page.
    auto emptyContinuedPage = [&] {
        std::vector<OggPage> out(parts.pages.begin(), parts.pages.begin() + static_cast<long>(parts.audio));
        OggPage empty;
        empty.flags = 1;
        empty.serial = parts.serial;
        out.insert(out.begin() + 1, empty);
        for (std::size_t i = 0; i < out.size(); ++i) out[i].sequence = static_cast<std::uint32_t>(i);
        return parts.withHeaderPages(out);
    };
    // A comment header over two pages, the second not flagged as going on with it.
    auto unflaggedContinuation = [&] {
        std::vector<OggPage> out = {parts.pages[0]};
        const std::vector<OggPage> middle =
            damaged_ogg::paginate({commentHeader(70000, 70000), parts.headers[2]}, parts.serial, 1);
        out.insert(out.end(), middle.begin(), middle.end());
        EXPECT_EQ(out[2].flags, 1);
        out[2].flags = 0;
        return parts.withHeaderPages(out);
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* problem;  // null: loads as the tone
    };
    const Case cases[] = {
        {"an empty first packet", splitFirstPacket(0), "damaged Ogg Vorbis data"},
        {"a one-byte first packet", splitFirstPacket(1), "damaged Ogg Vorbis data"},
        {"an empty page flagged as going on", emptyContinuedPage(), nullptr},
        {"a packet going on without the flag", unflaggedContinuation(), nullptr},
    };
    ScratchDir dir("ogg-layouts");
    Pcm plain;
    load(dir.write("plain.ogg", tone), plain);
    ASSERT_NE(plain.data, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("layout.ogg", c.bytes);
        Pcm pcm;
        load(path, pcm);
        if (c.problem != nullptr) {
            EXPECT_EQ(pcm.data, nullptr);
            EXPECT_STREQ(CDSoundFileProblem(path.c_str()), c.problem);
            continue;
        }
        if (pcm.data == nullptr) {
            ADD_FAILURE() << "refused: " << CDSoundFileProblem(path.c_str());
            continue;
        }
        EXPECT_EQ(pcm.size, plain.size);
        EXPECT_EQ(std::memcmp(pcm.data, plain.data, static_cast<std::size_t>(plain.size)), 0);
    }
}

TEST(SampleLoading, BadFilesGiveNoDataAndLeaveTheOutputsAlone) {
    ScratchDir dir("bad");
    auto spec = [](auto change) {
        WavSpec s;
        change(s);
        return wavFile(s);
    };
    std::vector<unsigned char> garbage(600);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    std::vector<unsigned char> truncated = wavFile(WavSpec{});
    truncated.resize(30);
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"garbage.wav", garbage},
        {"garbage.ogg", garbage},
        {"truncated.wav", truncated},
        {"empty.wav", {}},
        {"24bit.wav", spec([](WavSpec& s) { s.bitsPerSample = 24; })},
        {"32bit.wav", spec([](WavSpec& s) { s.bitsPerSample = 32; })},
        {"float.wav", spec([](WavSpec& s) { s.bitsPerSample = 32; s.formatTag = 3; })},
        {"threechannels.wav", spec([](WavSpec& s) { s.channels = 3; })},
        {"sixchannels.caf", audiotest::cafFile(6, 8000, 16, 100)},
        {"bigendian.wav", spec([](WavSpec& s) { s.bigEndianRiff = true; })},
        {"aiff-named.wav", audiotest::aiffFile(1, 8000, 800)},
        {"noframes.wav", spec([](WavSpec& s) { s.frames = 0; })},
        {"zerorate.wav", spec([](WavSpec& s) { s.sampleRate = 0; })},
        {"hugerate.wav", spec([](WavSpec& s) { s.sampleRate = 2000000000; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pcm pcm;
        load(dir.write(c.name, c.bytes), pcm);
        EXPECT_EQ(pcm.data, nullptr);
        EXPECT_EQ(pcm.size, -7);
        EXPECT_EQ(pcm.format, -7);
        EXPECT_EQ(pcm.rate, -7);
    }
    Pcm missing;
    load(dir.file("missing.wav"), missing);
    EXPECT_EQ(missing.data, nullptr);
}

TEST(SampleLoading, HeadersThatClaimMoreThanTheFileOrTheCapAreRefused) {
    ScratchDir dir("oversized");
    // A data chunk that claims far more than the file holds.
    WavSpec lying;
    lying.frames = 100;
    lying.declaredDataSize = 0x7FFFFF00;
    const std::string liar = dir.write("liar.wav", wavFile(lying));
    Pcm pcm;
    load(liar, pcm);
    if (pcm.data != nullptr) {
        // Whatever is read comes from the file, never from the claim.
        EXPECT_LE(pcm.size, 200);
    }

    // A real file past the cap: a header for 80 MiB and a sparse tail of that size.
    WavSpec huge;
    huge.channels = 2;
    huge.sampleRate = 44100;
    huge.frames = 0;
    huge.declaredDataSize = 80LL * 1024 * 1024;
    const std::string big = dir.write("huge.wav", wavFile(huge));
    std::filesystem::resize_file(big, 44 + 80ULL * 1024 * 1024);
    Pcm bigPcm;
    load(big, bigPcm);
    EXPECT_EQ(bigPcm.data, nullptr);
    // The log's reason is the size: the format is one the engine plays.
    EXPECT_STREQ(CDPcmLoadFailure(big.c_str()), "more than 64 MiB of samples");
    // The same in a converted container.
    std::vector<unsigned char> caf = audiotest::cafFile(2, 44100, 16, 0);
    const std::string bigCaf = dir.write("huge.caf", caf);
    {
        // Patch the data chunk size (the last 12 bytes: size and edit count) to 80 MiB.
        std::fstream f(bigCaf, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(caf.size() - 12));
        const std::uint64_t size = 4 + 80ULL * 1024 * 1024;
        for (int i = 7; i >= 0; --i) f.put(static_cast<char>(size >> (8 * i)));
    }
    std::filesystem::resize_file(bigCaf, caf.size() + 80ULL * 1024 * 1024);
    Pcm bigCafPcm;
    load(bigCaf, bigCafPcm);
    EXPECT_EQ(bigCafPcm.data, nullptr);
    EXPECT_STREQ(CDPcmLoadFailure(bigCaf.c_str()), "more than 64 MiB of samples");
}

TEST(SampleLoading, RelativePathsAreLookedUpInTheResourceFolder) {
    ScratchDir dir("bundle");
    dir.write("sounds/hit.caf", audiotest::cafFile(1, 8000, 16, 80));
    const std::string previousRoot = CCFileUtils::getResourceRoot();
    CCFileUtils::setResourceRoot(dir.path());
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/hit.caf"), dir.file("sounds/hit.caf"));
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/miss.caf"), "sounds/miss.caf");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/hit.caf"), "/abs/hit.caf");

    auto* engine = new CDSoundEngine();
    engine->init();
    EXPECT_TRUE(engine->loadBuffer(3, "sounds/hit.caf"));
    EXPECT_TRUE(engine->validateBufferId(3));
    EXPECT_FALSE(engine->loadBuffer(4, "sounds/miss.caf"));
    EXPECT_FALSE(engine->validateBufferId(4));
    EXPECT_FALSE(engine->loadBuffer(5, nullptr));
    engine->release();
    CCFileUtils::setResourceRoot(previousRoot);
}

class BufferManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine_ = new CDSoundEngine();
        engine_->init();
        manager_ = new CDBufferManager();
        manager_->initWithEngine(engine_);
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
            paths_[name[0]] = dir_.write(name, wavFile(WavSpec{}));
        }
    }
    void TearDown() override {
        manager_->release();
        engine_->release();
    }
    ScratchDir dir_{"buffers"};
    std::map<char, std::string> paths_;
    CDSoundEngine* engine_ = nullptr;
    CDBufferManager* manager_ = nullptr;
};

TEST_F(BufferManagerTest, FreedIdsAreReusedLastInFirstOut) {
    EXPECT_EQ(manager_->bufferForFile(paths_['a'], false), -1);
    EXPECT_EQ(manager_->loadedBufferCount(), 0);
    EXPECT_EQ(manager_->bufferForFile(paths_['a'], true), 0);
    EXPECT_EQ(manager_->bufferForFile(paths_['b'], true), 1);
    EXPECT_EQ(manager_->bufferForFile(paths_['a'], true), 0);  // loaded before
    manager_->releaseBufferForFile(paths_['a']);
    EXPECT_FALSE(engine_->validateBufferId(0));
    EXPECT_EQ(manager_->bufferForFile(paths_['c'], true), 0);
    manager_->releaseBufferForFile(paths_['b']);
    manager_->releaseBufferForFile(paths_['c']);
    EXPECT_EQ(manager_->bufferForFile(paths_['d'], true), 0);
    EXPECT_EQ(manager_->bufferForFile(paths_['e'], true), 1);
    EXPECT_EQ(manager_->bufferForFile(paths_['a'], true), 2);
    manager_->releaseBufferForFile(dir_.file("never.wav"));  // nothing happens
    EXPECT_EQ(manager_->loadedBufferCount(), 3);
}

TEST_F(BufferManagerTest, AFailedLoadCostsNoId) {
    EXPECT_EQ(manager_->bufferForFile(dir_.file("missing.wav"), true), -1);
    EXPECT_EQ(manager_->bufferForFile(paths_['a'], true), 0);
    EXPECT_EQ(manager_->bufferForFile(dir_.write("bad.wav", {1, 2, 3}), true), -1);
    EXPECT_EQ(manager_->bufferForFile(paths_['b'], true), 1);
    EXPECT_EQ(manager_->loadedBufferCount(), 2);
}

TEST(AsynchronousLoading, LoadsInTheBackgroundAndAnnouncesTheEnd) {
    ScratchDir dir("async");
    audiotest::drainAutoreleasePool();
    auto* engine = new CDSoundEngine();
    engine->init();

    std::mutex mutex;
    int completions = 0;
    int observer = 0;
    CDNotificationCenter::defaultCenter()->addObserver(&observer, kCDN_AsynchLoadComplete, [&](const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++completions;
    });
    auto completed = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return completions;
    };

    CCArray* requests = CCArray::create();
    requests->addObject(CDBufferLoadRequest::create(0, dir.write("one.wav", wavFile(WavSpec{})).c_str()));
    requests->addObject(CDBufferLoadRequest::create(1, dir.file("missing.wav").c_str()));
    requests->addObject(CDBufferLoadRequest::create(70, dir.write("two.caf", audiotest::cafFile(1, 8000, 16, 80)).c_str()));
    engine->loadBuffersAsynchronously(requests);
    audiotest::drainAutoreleasePool();  // the loader does not depend on the caller's objects
    ASSERT_TRUE(audiotest::waitFor([&] { return completed() == 1; }));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_FALSE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(70));

    engine->loadBuffersAsynchronously(CCArray::create());
    ASSERT_TRUE(audiotest::waitFor([&] { return completed() == 2; }));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);

    // A load still running when the engine goes is waited for.
    CCArray* late = CCArray::create();
    for (int i = 0; i < 20; ++i) late->addObject(CDBufferLoadRequest::create(i, dir.file("one.wav").c_str()));
    engine->loadBuffersAsynchronously(late);
    engine->release();
    audiotest::drainAutoreleasePool();
    CDNotificationCenter::defaultCenter()->removeObserver(&observer);
    EXPECT_EQ(completed(), 3);
}

}  // namespace
