// FilesBadInputTest.cpp: property lists, settings and resource names as hot
// updates and scripts hand them over: odd texts, keys and files must come back
// as they were written, or be refused with a line that says so.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "support/ccFileSystem.h"
#include "support/user_default/CCUserDefault.h"

using files_test::TempDir;

namespace {

class FilesBadInput : public files_test::ScratchFilesTest {
protected:
    static std::string text(CCDictionary* dict, const std::string& key) {
        CCString* s = dynamic_cast<CCString*>(dict->objectForKey(key));
        return s != nullptr ? s->getCString() : "<absent>";
    }
};

// Texts of blanks alone (a separator, an indent, a line break): the XML reader
// drops a text node that holds nothing else, so these values and keys came back
// empty from a property list or the settings file.
const std::string kBlankTexts[] = {" ", "\t", "\n", "  \t\n ", "\n\n\n"};

TEST_F(FilesBadInput, PlistStringsAndKeysOfBlanksAloneAreKept) {
    const std::string head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const std::string& blank : kBlankTexts) {
        SCOPED_TRACE(testing::Message() << "text of " << blank.size() << " blanks");
        // Written by hand (or by another tool), then read.
        dir.write("hand.plist", head + "<key>value</key><string>" + blank + "</string>\n<key>" + blank +
                                    "</key><string>by blank key</string>\n</dict>\n</plist>\n");
        CCDictionary* read = files()->createCCDictionaryWithContentsOfFile(dir.path() + "hand.plist");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(text(read, "value"), blank);
        EXPECT_EQ(text(read, blank), "by blank key");
        EXPECT_EQ(read->count(), 2u);

        // Written by the engine and read back.
        const std::string path = dir.path() + "written.plist";
        ASSERT_TRUE(files()->writeToFile(read, path));
        CCDictionary* back = files()->createCCDictionaryWithContentsOfFile(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(text(back, "value"), blank);
        EXPECT_EQ(text(back, blank), "by blank key");
        back->release();
        read->release();
    }
}

// XML readers turn "\r\n" and a lone "\r" into "\n": a written dictionary whose
// texts held carriage returns read back changed, and such a key no longer
// matched.
TEST_F(FilesBadInput, WrittenPlistKeepsCarriageReturns) {
    const std::string texts[] = {"line one\r\nline two\r\n", "a\rb", "\r", " \r ", "&#13;\r<"};
    CCDictionary* dict = new CCDictionary();
    for (const std::string& t : texts) dict->setObject(CCString::create(t), "key " + t);
    const std::string path = dir.path() + "returns.plist";
    ASSERT_TRUE(files()->writeToFile(dict, path));
    CCDictionary* back = files()->createCCDictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count(), dict->count());
    for (const std::string& t : texts) {
        SCOPED_TRACE(testing::PrintToString(t));
        EXPECT_EQ(text(back, "key " + t), t);
    }
    back->release();
    dict->release();
}

// Blanks of a hand-written list are read as XML reads them (a Windows line
// break is one line feed), and the lines said of its mistakes stay right.
TEST_F(FilesBadInput, PlistBlankTextsKeepXmlLineBreaksAndLineNumbers) {
    const std::string path = dir.write("crlf.plist",
                                       "<plist>\r\n<dict>\r\n<key>crlf</key><string>\r\n</string>\r\n"
                                       "<key>lines</key><string>\n\n</string>\n"
                                       "<key>tab</key><string>\n\t\n</string>\n"
                                       "<key>speed</key><flaot>3</flaot>\n</dict>\n</plist>\n");
    testing::internal::CaptureStdout();
    CCDictionary* dict = files()->createCCDictionaryWithContentsOfFile(path);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(text(dict, "crlf"), "\n");
    EXPECT_EQ(text(dict, "lines"), "\n\n");
    EXPECT_EQ(text(dict, "tab"), "\n\t\n");
    EXPECT_NE(log.find(": line 11: <flaot> is not a property-list value"), std::string::npos) << log;
    dict->release();
}

TEST_F(FilesBadInput, SettingsOfBlanksAloneSurviveAReload) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    int n = 0;
    for (const std::string& blank : kBlankTexts) {
        defaults->setStringForKey(("value" + std::to_string(n)).c_str(), blank);
        defaults->setStringForKey(blank.c_str(), "key " + std::to_string(n));
        ++n;
    }
    defaults->flush();
    CCUserDefault::purgeSharedUserDefault();
    defaults = CCUserDefault::sharedUserDefault();
    n = 0;
    for (const std::string& blank : kBlankTexts) {
        SCOPED_TRACE(testing::Message() << "text of " << blank.size() << " blanks");
        EXPECT_EQ(defaults->getStringForKey(("value" + std::to_string(n)).c_str(), "<absent>"), blank);
        EXPECT_EQ(defaults->getStringForKey(blank.c_str(), "<absent>"), "key " + std::to_string(n));
        ++n;
    }
}

// Moving one value out of the legacy settings file saves the rest of it again:
// a carriage return of a value still there was saved raw, and the XML reader
// gave it back as a line feed when that value moved in turn.
TEST_F(FilesBadInput, LegacySettingsKeepCarriageReturnsWhenTheFileIsSavedAgain) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    const std::string legacy = CCUserDefault::getXMLFilePath();
    ASSERT_TRUE(ccCreateDirectories(legacy.substr(0, legacy.rfind('/'))));
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>"
        "<first>1</first><crlf>a&#13;&#10;b</crlf><lone>&#13;</lone></userDefaultRoot>\n";
    ASSERT_TRUE(ccWriteFileAtomically(legacy, xml.data(), xml.size()));
    EXPECT_EQ(defaults->getIntegerForKey("first"), 1);
    EXPECT_EQ(defaults->getStringForKey("crlf"), "a\r\nb");
    EXPECT_EQ(defaults->getStringForKey("lone"), "\r");
    files_test::removeTree(legacy);
}

// Counts the live instances, to show that a container let go of everything.
class Witness : public CCObject {
public:
    Witness() { ++s_live; }
    ~Witness() override { --s_live; }
    static int s_live;
};
int Witness::s_live = 0;

// A container whose only owner is itself (it holds itself, or holds the one
// object that owns it), as a script leaves it once the frame's pool has let
// go: emptying it ends it half-way, and the walk went on over freed memory.
TEST_F(FilesBadInput, EmptyingAContainerThatOwnsItselfEndsItCleanly) {
    struct Case {
        const char* what;
        void (*run)();
    };
    const Case cases[] = {
        {"array removeAllObjects",
         [] {
             CCArray* a = new CCArray();
             a->init();
             a->addObject(a);
             a->addObject(new Witness());
             a->lastObject()->release();
             a->release();  // its only owner now is itself
             a->removeAllObjects();
         }},
        {"array removeObjectsInArray of itself",
         [] {
             CCArray* a = new CCArray();
             a->init();
             a->addObject(new Witness());
             a->lastObject()->release();
             a->addObject(a);
             a->release();
             a->removeObjectsInArray(a);
         }},
        {"dictionary removeAllObjects",
         [] {
             CCDictionary* d = new CCDictionary();
             d->setObject(d, "self");
             Witness* w = new Witness();
             d->setObject(w, "witness");
             w->release();
             d->release();
             d->removeAllObjects();
         }},
        {"dictionary removeObjectsForKeys",
         [] {
             CCDictionary* d = new CCDictionary();
             d->setObject(d, "self");
             Witness* w = new Witness();
             d->setObject(w, "witness");
             w->release();
             CCArray* keys = new CCArray();
             keys->init();
             keys->addObject(CCString::create("self"));
             keys->addObject(CCString::create("witness"));
             d->release();
             d->removeObjectsForKeys(keys);
             keys->release();
         }},
        {"dictionary removeObjectsForKeys of keys it alone holds",
         [] {
             CCDictionary* d = new CCDictionary();
             CCArray* keys = new CCArray();
             keys->init();
             keys->addObject(CCString::create("keys"));
             keys->addObject(CCString::create("witness"));
             d->setObject(keys, "keys");
             keys->release();  // the dictionary alone holds the key list
             Witness* w = new Witness();
             d->setObject(w, "witness");
             w->release();
             d->removeObjectsForKeys(keys);
             EXPECT_EQ(d->count(), 0u);
             d->release();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        CCPoolManager::sharedPoolManager()->pop();
        EXPECT_EQ(Witness::s_live, 0);
        Witness::s_live = 0;
    }
}

// The names in a folder, "." and ".." aside.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* handle = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(handle)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(handle);
    }
    return names;
}

// A file name may be 255 bytes long; the image was written first beside the
// target under the name with seven characters more, so a name of 249 bytes
// or more could not be saved at all.
TEST_F(FilesBadInput, ImagesSaveUnderTheLongestFileNames) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, 4,
                                        4, 8));
    struct Case {
        std::size_t length;  // of the file name, suffix included
        const char* suffix;
        bool saved;
    };
    const Case cases[] = {{248, ".png", true}, {249, ".png", true}, {255, ".png", true},
                          {255, ".jpg", true}, {256, ".png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << c.suffix);
        TempDir folder;
        const std::string name = std::string(c.length - 4, 'n') + c.suffix;
        EXPECT_EQ(image.saveToFile((folder.path() + name).c_str(), false), c.saved);
        // The saved file alone, and no temporary one, is left.
        EXPECT_EQ(folderNames(folder.path()), c.saved ? std::vector<std::string>{name} : std::vector<std::string>{});
    }
}

// The same for a dictionary written to a property list, which went first to
// the name plus eleven characters.
TEST_F(FilesBadInput, PlistsWriteUnderTheLongestFileNames) {
    CCDictionary* dict = new CCDictionary();
    dict->setObject(CCString::create("v"), "k");
    const std::size_t lengths[] = {244, 245, 255};
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        TempDir folder;
        const std::string name = std::string(length - 6, 'p') + ".plist";
        ASSERT_TRUE(files()->writeToFile(dict, folder.path() + name));
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{name});
        CCDictionary* back = files()->createCCDictionaryWithContentsOfFile(folder.path() + name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(text(back, "k"), "v");
        back->release();
    }
    dict->release();
}

}  // namespace
