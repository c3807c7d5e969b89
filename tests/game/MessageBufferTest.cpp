// MessageBufferTest.cpp: the field encodings of Request and Response, the
// length prefix, and refusal of every read or write outside the buffers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/CCAutoreleasePool.h"
#include "network/ByteOrder.h"
#include "network/Request.h"
#include "network/Response.h"

namespace {

// Checks the byte layout that Request writes and Response reads, and that both refuse to go
// outside their bounds. On the Request side a test writes fields from position 4 and takes the
// bytes through getBuffer, which fills the first four bytes with the count of the field bytes
// after them. On the Response side raw bytes are written in, the position goes back to 0, and the
// fields are read in the order they lie. Most checks look at the position as well as the value,
// because a refused call must leave it where it was.
std::string bytesOf(const Request& request) {
    return std::string(request.getBuffer(), static_cast<size_t>(request.getPosition()));
}

// A Response holding exactly these bytes, position 0.
Response* responseOf(const std::string& bytes) {
    // The caller owns the reference that new gives and must call release. The checks are EXPECT,
    // since gtest's ASSERT macros cannot be used in a function that returns a value.
    auto* response = new Response();
    EXPECT_TRUE(response->write(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_TRUE(response->setPosition(0));
    return response;
}

class MessageBufferTest : public testing::Test {
protected:
    // Runs after each test, so that objects left in the shared autorelease pools do not carry over
    // into the next one.
    void TearDown() override { CCPoolManager::sharedPoolManager()->finalize(); }
};

TEST_F(MessageBufferTest, ByteOrderHelpers) {
    EXPECT_TRUE(isLittleEndian());  // the only hosts we build for
    EXPECT_EQ(swap16(static_cast<short>(0x1234)), static_cast<short>(0x3412));
    // The high bit is set here: a right shift that kept the sign would turn 0xFF00 into 0xFFFF
    // instead of 0x00FF. The 0x80000001 case below guards swap32 the same way.
    EXPECT_EQ(swap16(static_cast<short>(0xFF00)), static_cast<short>(0x00FF));
    EXPECT_EQ(swap32(0x12345678), 0x78563412);
    EXPECT_EQ(swap32(static_cast<int>(0x80000001u)), static_cast<int>(0x01000080u));
}

TEST_F(MessageBufferTest, FieldsAreEncodedBigEndianAfterThePrefix) {
    struct Case {
        const char* name;
        void (*write)(Request&);
        std::string fields;
    };
    // The expected strings give their length because they hold zero bytes. "\0\x03" stands apart
    // from "abc" since a hex escape would otherwise take in the letters as further digits.
    const Case cases[] = {
        {"byte", [](Request& r) { r.writeByte(0x12); }, std::string("\x12", 1)},
        {"byte keeps the low 8 bits", [](Request& r) { r.writeByte(static_cast<char>(0x1FF)); },
         std::string("\xFF", 1)},
        {"short -2", [](Request& r) { r.writeShort(-2); }, std::string("\xFF\xFE", 2)},
        {"int 1", [](Request& r) { r.writeInt(1); }, std::string("\0\0\0\x01", 4)},
        {"double 1.0 in host order", [](Request& r) { r.writeDouble(1.0); },
         std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
        {"empty text", [](Request& r) { r.writeUtf8("", 0); }, std::string("\0\0", 2)},
        {"text abc", [](Request& r) { r.writeUtf8("abc", 3); }, std::string("\0\x03" "abc", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        // Leaves the first four bytes free for the prefix.
        ASSERT_TRUE(request.setPosition(4));
        c.write(request);
        // The prefix does not count itself: "abc" gives five field bytes, so the whole is 00 00 00
        // 05 00 03 61 62 63. One low byte is enough as long as a case stays under 256 bytes.
        const std::string expected =
            std::string("\0\0\0", 3) + static_cast<char>(c.fields.size()) + c.fields;
        EXPECT_EQ(bytesOf(request), expected);
        EXPECT_EQ(request.getPosition(), 4 + static_cast<int>(c.fields.size()));
    }
}

TEST_F(MessageBufferTest, PrefixOverwritesFieldsWrittenBeforePositionFour) {
    Request request;
    request.writeInt(0x7A7A7A7A);
    // Position 4, prefix 0: the field is gone.
    EXPECT_EQ(bytesOf(request), std::string("\0\0\0\0", 4));
}

TEST_F(MessageBufferTest, WriteRequestCopiesWithoutMovingThePosition) {
    Request source;
    source.setPosition(4);
    source.writeShort(7);
    source.writeInt(9);
    ASSERT_EQ(source.getPosition(), 10);
    Request target;
    target.writeRequest(&source);
    EXPECT_EQ(target.getPosition(), 0);
    // The copy left the position at 0, and bytesOf takes both the prefix and the length from the
    // position. With 10 on both sides the prefix is 6, for the short and the int.
    target.setPosition(10);
    EXPECT_EQ(bytesOf(target), bytesOf(source));
    target.writeRequest(nullptr);
    EXPECT_EQ(bytesOf(target), bytesOf(source));
}

TEST_F(MessageBufferTest, RequestRefusesWritesPastItsBuffer) {
    Request request;
    // Three bytes are left: too few for an int (4), a double (8) or this text, but exactly enough
    // for the short and the byte that follow. A position equal to kCapacity is valid and means
    // full.
    ASSERT_TRUE(request.setPosition(Request::kCapacity - 3));
    EXPECT_FALSE(request.writeInt(1));
    EXPECT_FALSE(request.writeDouble(1.0));
    EXPECT_FALSE(request.writeUtf8("ab", 2));  // 4 bytes with its count
    EXPECT_EQ(request.getPosition(), Request::kCapacity - 3);
    EXPECT_TRUE(request.writeShort(1));
    EXPECT_TRUE(request.writeByte(2));
    EXPECT_EQ(request.getPosition(), Request::kCapacity);
    EXPECT_FALSE(request.writeByte(3));

    EXPECT_FALSE(request.setPosition(-1));
    EXPECT_FALSE(request.setPosition(Request::kCapacity + 1));
    EXPECT_EQ(request.getPosition(), Request::kCapacity);

    Request other;
    other.setPosition(4);
    EXPECT_FALSE(other.write("x", -1));
    EXPECT_FALSE(other.write(nullptr, 3));
    EXPECT_FALSE(other.writeUtf8("abc", -3));
    // 40000 is above 32767, the largest value of a signed 16-bit count, which is how readUtf8
    // takes it.
    const std::string big(40000, 'x');
    EXPECT_FALSE(other.writeUtf8(big.c_str(), static_cast<int>(big.size())));
    EXPECT_EQ(other.getPosition(), 4);
    // The largest text that fits.
    const std::string fits(Request::kCapacity - 6, 'y');
    // Four bytes of prefix, two of count and kCapacity - 6 of text end exactly at kCapacity.
    EXPECT_TRUE(other.writeUtf8(fits.c_str(), static_cast<int>(fits.size())));
    EXPECT_EQ(other.getPosition(), Request::kCapacity);
}

TEST_F(MessageBufferTest, ResponseReadsFieldsInOrder) {
    double one = 1.0;
    // Copied in host order, because doubles are not swapped the way the integer fields are.
    std::string doubleBytes(reinterpret_cast<const char*>(&one), sizeof one);
    Response* response = responseOf(std::string("\0\0\0\x13", 4) + "\x80" + "\xFF\xFE" +
                                     std::string("\0\0\x01\x00", 4) + doubleBytes +
                                     std::string("\0\x02hi", 4));
    // The prefix is read as an ordinary int. 0x13 is 19, the bytes after it: 1 + 2 + 4 + 8 + 4.
    EXPECT_EQ(response->readInt(), 0x13);
    EXPECT_EQ(response->readByte(), -128);
    EXPECT_EQ(response->readShort(), -2);
    EXPECT_EQ(response->readInt(), 256);
    EXPECT_EQ(response->readDouble(), 1.0);
    EXPECT_STREQ(response->readUtf8(), "hi");
    EXPECT_EQ(response->getPosition(), response->getLength());
    response->release();
}

TEST_F(MessageBufferTest, ReadUtf8EdgeCases) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;  // null: nil for the script
        int position;      // after the read
    };
    // A complete count is consumed even when no text comes of it, so those cases end at 2, while
    // half a count moves nothing. With an embedded zero the C string stops at "ab", yet all four
    // counted bytes are passed: 2 + 4 = 6.
    const Case cases[] = {
        {"count 0", std::string("\0\0zz", 4), nullptr, 2},
        {"negative count", std::string("\xFF\xFFzz", 4), nullptr, 2},
        {"embedded zero", std::string("\0\x04" "ab\0c", 6), "ab", 6},
        {"count past the frame", std::string("\0\x09" "abc", 5), nullptr, 2},
        {"count past the buffer", std::string("\x7F\xFF" "abc", 5), nullptr, 2},
        {"half a count", std::string("\0", 1), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Response* response = responseOf(c.bytes);
        const char* text = response->readUtf8();
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
        EXPECT_EQ(response->getPosition(), c.position);
        response->release();
    }
}

TEST_F(MessageBufferTest, ResponseReadsPastTheFrameGiveEmptyValues) {
    Response* response = responseOf(std::string("\0\0\0\x01\x05", 5));
    // One byte remains, so the wider reads give zero without consuming it and readByte still finds
    // the 5. Only the position tells such a zero from a real field.
    ASSERT_TRUE(response->setPosition(4));
    EXPECT_EQ(response->readInt(), 0);
    EXPECT_EQ(response->readShort(), 0);
    EXPECT_EQ(response->readDouble(), 0.0);
    EXPECT_EQ(response->getPosition(), 4);
    EXPECT_EQ(response->readByte(), 5);
    EXPECT_EQ(response->readByte(), 0);
    EXPECT_EQ(response->getPosition(), 5);
    char out[2];
    EXPECT_FALSE(response->read(out, 1));
    EXPECT_FALSE(response->read(out, -1));
    // The limit is the five bytes written, not the capacity: 5 is the end and 6 is already
    // outside.
    EXPECT_FALSE(response->setPosition(6));
    EXPECT_FALSE(response->setPosition(-1));
    response->release();
}

TEST_F(MessageBufferTest, ResponseRefusesWritesPastItsBuffer) {
    Response* response = new Response();
    const std::string full(Response::kCapacity, 'z');
    EXPECT_TRUE(response->write(full.data(), static_cast<int>(full.size())));
    EXPECT_FALSE(response->write("a", 1));
    // The refused byte must not change the length either.
    EXPECT_EQ(response->getLength(), Response::kCapacity);
    response->release();
}

}  // namespace
