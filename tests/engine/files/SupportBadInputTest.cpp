// SupportBadInputTest.cpp: damaged archives, compressed data, images, texts and
// settings as hot updates hand them to the support utilities. Each must come
// back whole and as written, or be refused: never cut short, never read past
// its end.
#include <gtest/gtest.h>

#include <unzip.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/CapturedLog.h"
#include "support/user_default/CCUserDefault.h"

using files_test::TempDir;

namespace {

class SupportBadInput : public files_test::ScratchFilesTest {
protected:
    // Whether a line logged since the test began contains `part`.
    bool logged(const std::string& part) const { return log.has(part); }

    CapturedLog log;
};

// An archive of one member, stored (method 0) or deflated.
std::string zipOfOne(const TempDir& dir, const std::string& name, const std::string& member,
                     const std::string& bytes, int method) {
    const std::string path = dir.path() + name;
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  method == 0 ? 0 : Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    return path;
}

// Sets the uncompressed size that both headers of the member give.
void claimSize(std::string* archive, const std::string& member, std::uint32_t size) {
    for (std::size_t pos = 0; (pos = archive->find(member, pos)) != std::string::npos; ++pos) {
        // Local header: the size is 8 bytes before the name; central directory: 22.
        const bool central = pos >= 46 && archive->compare(pos - 46, 4, "PK\x01\x02") == 0;
        std::memcpy(&(*archive)[central ? pos - 22 : pos - 8], &size, 4);
    }
}

}  // namespace

// A member whose headers claim more bytes than its data holds ends early; the
// archive reader checks the CRC only of a member read to its claimed end, so
// such a member came back as good, cut short or with damaged bytes.
TEST_F(SupportBadInput, ZipMembersThatHoldLessThanTheirHeadersSayAreRefused) {
    const std::string payload(5000, 'q');
    struct Case {
        const char* what;
        int method;
        bool damage;  // one byte of the stored data changed
    };
    const Case kCases[] = {
        {"deflated, one byte claimed more", Z_DEFLATED, false},
        {"stored, one byte claimed more", 0, false},
        {"stored, damaged and one byte claimed more", 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string good = zipOfOne(dir, "good.zip", "m.txt", payload, c.method);
        std::string bytes = files_test::readFile(good);
        claimSize(&bytes, "m.txt", static_cast<std::uint32_t>(payload.size() + 1));
        if (c.damage) {
            const std::size_t data = bytes.find(payload.substr(0, 100));
            ASSERT_NE(data, std::string::npos);
            bytes[data + 10] = 'x';
        }
        const std::string path = dir.write("lying.zip", bytes);
        log.clear();
        unsigned long size = 7;
        unsigned char* data = files()->getFileDataFromZip(path.c_str(), "m.txt", &size);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        delete[] data;
        EXPECT_TRUE(logged("m.txt")) << log;

        // The member as written reads back whole.
        data = files()->getFileDataFromZip(good.c_str(), "m.txt", &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), payload);
        delete[] data;
    }
    // An empty member holds what its headers say: nothing.
    const std::string empty = zipOfOne(dir, "empty.zip", "none", "", Z_DEFLATED);
    unsigned long size = 7;
    unsigned char* data = files()->getFileDataFromZip(empty.c_str(), "none", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

// The XML reader takes a vertical tab and a form feed for blanks as it does a
// space, and drops a text of blanks alone: a setting or a property-list string
// or key of such blanks came back empty (or the key was lost).
TEST_F(SupportBadInput, TextsOfEveryBlankTheXmlReaderDropsAreKept) {
    const std::string kTexts[] = {"\v", "\f", "\f\f", " \v", "\t\f\n", "\r\v"};
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    CCDictionary* dict = new CCDictionary();
    for (std::size_t i = 0; i < sizeof(kTexts) / sizeof(kTexts[0]); ++i) {
        const std::string& text = kTexts[i];
        defaults->setStringForKey(("value" + std::to_string(i)).c_str(), text);
        defaults->setStringForKey(text.c_str(), "key " + std::to_string(i));
        dict->setObject(CCString::create(text), "value" + std::to_string(i));
        dict->setObject(CCString::create("key " + std::to_string(i)), text);
    }
    defaults->flush();
    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    ASSERT_TRUE(files()->writeToFile(dict, dir.path() + "blanks.plist"));
    dict->release();
    CCDictionary* read = files()->createCCDictionaryWithContentsOfFile(dir.path() + "blanks.plist");
    ASSERT_NE(read, nullptr);
    auto text = [read](const std::string& key) {
        CCString* s = dynamic_cast<CCString*>(read->objectForKey(key));
        return s != nullptr ? std::string(s->getCString()) : std::string("<absent>");
    };
    for (std::size_t i = 0; i < sizeof(kTexts) / sizeof(kTexts[0]); ++i) {
        const std::string& blank = kTexts[i];
        SCOPED_TRACE(testing::Message() << "text " << i);
        EXPECT_EQ(defaults->getStringForKey(("value" + std::to_string(i)).c_str(), "<absent>"), blank);
        EXPECT_EQ(defaults->getStringForKey(blank.c_str(), "<absent>"), "key " + std::to_string(i));
        EXPECT_EQ(text("value" + std::to_string(i)), blank);
        EXPECT_EQ(text(blank), "key " + std::to_string(i));
    }
    read->release();
}
