// FrameAssemblerTest.cpp: cutting the server's byte stream into frames, however
// the reads split or join them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameServerPeer.h"
#include "network/FrameAssembler.h"
#include "network/Response.h"

namespace {

// Feeds streams built with GameServerPeer::frame and prefix into a FrameAssembler and compares the
// frames it appends to a vector. Each case starts with a new assembler, because a partial frame or
// a refusal stays in it from one feed to the next. Frames come out with their 4-byte prefix, so
// asStrings gives strings that compare directly with the peer's own.
std::vector<std::string> asStrings(const std::vector<FrameAssembler::Frame>& frames) {
    std::vector<std::string> out;
    for (const FrameAssembler::Frame& frame : frames) {
        out.emplace_back(frame.begin(), frame.end());
    }
    return out;
}

TEST(FrameAssemblerTest, EverySplitPointOfTwoFramesGivesTheSameFrames) {
    const std::string first = GameServerPeer::frame("hello");
    const std::string empty = GameServerPeer::frame("");
    const std::string second = GameServerPeer::frame(std::string(300, 'q'));
    const std::string stream = first + empty + second;
    const std::vector<std::string> expected = {first, empty, second};
    // The stream is 9 + 4 + 304 = 317 bytes. cut2 starts at cut, so the middle piece is empty at
    // first, and feed must accept a length of zero.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        for (size_t cut2 = cut; cut2 <= stream.size(); cut2 += 7) {
            SCOPED_TRACE(testing::Message() << "cuts at " << cut << " and " << cut2);
            FrameAssembler assembler(Response::kCapacity);
            std::vector<FrameAssembler::Frame> frames;
            ASSERT_TRUE(assembler.feed(stream.data(), cut, frames));
            ASSERT_TRUE(assembler.feed(stream.data() + cut, cut2 - cut, frames));
            ASSERT_TRUE(assembler.feed(stream.data() + cut2, stream.size() - cut2, frames));
            EXPECT_EQ(asStrings(frames), expected);
            EXPECT_FALSE(assembler.midFrame());
        }
    }
}

TEST(FrameAssemblerTest, ByteByByte) {
    const std::string stream = GameServerPeer::frame("abc") + GameServerPeer::frame("de");
    FrameAssembler assembler(Response::kCapacity);
    std::vector<FrameAssembler::Frame> frames;
    for (size_t i = 0; i < stream.size(); ++i) {
        ASSERT_TRUE(assembler.feed(&stream[i], 1, frames));
        // The first frame takes 4 + 3 = 7 bytes and ends at index 6, the second ends at index 12.
        // After every other byte, also inside a prefix, a frame is still open.
        EXPECT_EQ(assembler.midFrame(), i != 6 && i != stream.size() - 1) << i;
    }
    EXPECT_EQ(asStrings(frames),
              (std::vector<std::string>{GameServerPeer::frame("abc"), GameServerPeer::frame("de")}));
}

TEST(FrameAssemblerTest, LengthsOutOfRangeAreRefused) {
    struct Case {
        std::uint32_t length;
        bool accepted;
    };
    // The capacity includes the prefix: a body of kCapacity - 4 just fits, one byte more does not.
    // From 0x80000000 on, a length would be negative as a signed 32-bit number.
    const Case cases[] = {
        {0, true},
        {Response::kCapacity - 4, true},
        {Response::kCapacity - 3, false},
        {0x7FFFFFFF, false},
        {0x80000000, false},
        {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FrameAssembler assembler(Response::kCapacity);
        std::vector<FrameAssembler::Frame> frames;
        const std::string good = GameServerPeer::frame("ok");
        const std::string head = GameServerPeer::prefix(c.length);
        const std::string stream = good + head;
        EXPECT_EQ(assembler.feed(stream.data(), stream.size(), frames), c.accepted);
        // The frame before the bad prefix still counts.
        ASSERT_EQ(frames.size(), c.length == 0 ? 2u : 1u);
        EXPECT_EQ(assembler.failed(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(static_cast<std::uint32_t>(assembler.refusedLength()), c.length);
            // A refusal lasts: even a good frame is turned down until reset.
            EXPECT_FALSE(assembler.feed(good.data(), good.size(), frames));
            assembler.reset();
            EXPECT_TRUE(assembler.feed(good.data(), good.size(), frames));
            // One frame from before the refusal and one from after the reset; the refused feed
            // added none.
            EXPECT_EQ(frames.size(), 2u);
        }
    }
}

}  // namespace
