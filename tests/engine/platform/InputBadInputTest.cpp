// InputBadInputTest.cpp: the ways in of player input driven as scripts and the
// objects they own drive them: text fields whose delegates let go of them in the
// middle of a call, and what a game folder may put where the platform reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/DesktopInput.h"
#include "platform/EAGLView.h"
#include "support/CapturedLog.h"
#include "support/PausedDirectorFixture.h"
#include "support/PeakAllocation.h"
#include "support/SpecialFiles.h"
#include "text_input_node/CCTextFieldTTF.h"

namespace {

// A delegate that runs what the test gives it from one of its calls, then
// answers as a default delegate (the field goes on).
struct HandsOff : CCTextFieldDelegate {
    std::function<void()> onAttach;
    std::function<void()> onDetach;
    std::function<void(const std::string&)> onInsert;
    std::function<void()> onDelete;
    std::function<void()> onDrawn;

    bool onTextFieldAttachWithIME(CCTextFieldTTF*) override {
        if (onAttach) onAttach();
        return false;
    }
    bool onTextFieldDetachWithIME(CCTextFieldTTF*) override {
        if (onDetach) onDetach();
        return false;
    }
    bool onTextFieldInsertText(CCTextFieldTTF*, const char* text, int len) override {
        if (onInsert) onInsert(std::string(text, static_cast<size_t>(len)));
        return false;
    }
    bool onTextFieldDeleteBackward(CCTextFieldTTF*, const char*, int) override {
        if (onDelete) onDelete();
        return false;
    }
    bool onDraw(CCTextFieldTTF*) override {
        if (onDrawn) onDrawn();
        return false;
    }
};

class InputBadInput : public PausedDirectorTest {
protected:
    InputBadInput() : PausedDirectorTest(64, 64) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        parent = new CCNode();
    }
    void TearDown() override {
        // A field still attached lets go of the keyboard for the next test.
        if (CCIMEDelegate* attached = ime()->attachedDelegate()) attached->detachWithIME();
        parent->release();
        PausedDirectorTest::TearDown();
    }
    bool logged(const std::string& text) const { return log.has(text); }
    static CCIMEDispatcher* ime() { return CCIMEDispatcher::sharedDispatcher(); }
    static void type(const std::string& text) {
        ime()->dispatchInsertText(text.data(), static_cast<int>(text.size()));
    }

    // A field whose only owner is the test's parent node (not the autorelease
    // pool), so that taking it off the parent frees it.
    CCTextFieldTTF* fieldOnParent(const char* text) {
        CCTextFieldTTF* field = new CCTextFieldTTF();
        EXPECT_TRUE(field->initWithPlaceHolder("name", "DejaVu Sans", 12));
        field->setString(text);
        parent->addChild(field);
        field->release();
        return field;
    }

    // A fresh folder under the test's private TMPDIR; "" when none is made.
    static std::string makeFolder(const char* prefix) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return "";
        return pattern;
    }
    // Loads the controller mappings of a game folder, as the window does when
    // it opens.
    static void loadMappingsOf(const std::string& folder) {
        const std::string root = CCFileUtils::getResourceRoot();
        CCFileUtils::setResourceRoot(folder);
        desktop_input::loadGamepadMappings(*EAGLView::sharedEGLView()->platformWindow());
        CCFileUtils::setResourceRoot(root);
    }

    CCNode* parent = nullptr;
    CapturedLog log;
};

}  // namespace

// A delegate (a script's screen, say) that takes the field off the screen, its
// only owner, while it types, deletes, attaches, detaches or is drawn: the field
// finishes the call it is in, then goes, and the keyboard is not left on it.
TEST_F(InputBadInput, ATextFieldLetGoByItsDelegateMidCallFinishesTheCall) {
    struct Case {
        const char* name;
        std::function<void(HandsOff&, std::function<void()>)> arm;  // when to let go
        std::function<void(CCTextFieldTTF*)> act;
    };
    const Case cases[] = {
        {"typing", [](HandsOff& d, std::function<void()> go) { d.onInsert = [go](const std::string&) { go(); }; },
         [](CCTextFieldTTF* field) {
             field->attachWithIME();
             type("xy");
         }},
        {"the newline that ends editing",
         [](HandsOff& d, std::function<void()> go) {
             d.onInsert = [go](const std::string& text) {
                 if (text == "\n") go();
             };
         },
         [](CCTextFieldTTF* field) {
             field->attachWithIME();
             type("\n");
         }},
        {"deleting", [](HandsOff& d, std::function<void()> go) { d.onDelete = go; },
         [](CCTextFieldTTF* field) {
             field->attachWithIME();
             ime()->dispatchDeleteBackward();
         }},
        {"attaching", [](HandsOff& d, std::function<void()> go) { d.onAttach = go; },
         [](CCTextFieldTTF* field) { field->attachWithIME(); }},
        {"detaching", [](HandsOff& d, std::function<void()> go) { d.onDetach = go; },
         [](CCTextFieldTTF* field) {
             field->attachWithIME();
             field->detachWithIME();
         }},
        {"drawing", [](HandsOff& d, std::function<void()> go) { d.onDrawn = go; },
         [this](CCTextFieldTTF*) { parent->visit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandsOff delegate;
        CCTextFieldTTF* field = fieldOnParent("abc");
        field->setDelegate(&delegate);
        c.arm(delegate, [this, field] { parent->removeChild(field, true); });
        c.act(field);
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        EXPECT_EQ(ime()->attachedDelegate(), nullptr);
        type("after");  // reaches no field
    }
}

// A field that takes the keyboard from another asks both delegates first; one
// of them may take the field that has the keyboard off the screen (the other
// field's delegate switching screens, or its own as it loses the keyboard). The
// new field gets the keyboard and the gone one is told nothing more.
TEST_F(InputBadInput, TheFieldWithTheKeyboardLetGoOfAsAnotherTakesIt) {
    for (const bool byItsOwnDelegate : {false, true}) {
        SCOPED_TRACE(byItsOwnDelegate ? "its own delegate, asked to detach" : "the new field's delegate");
        HandsOff oldDelegate;
        HandsOff newDelegate;
        CCTextFieldTTF* old = fieldOnParent("old");
        old->setDelegate(&oldDelegate);
        ASSERT_TRUE(old->attachWithIME());
        CCTextFieldTTF* taking = fieldOnParent("");
        taking->setDelegate(&newDelegate);
        const std::function<void()> letGo = [this, old] { parent->removeChild(old, true); };
        if (byItsOwnDelegate) {
            oldDelegate.onDetach = letGo;
        } else {
            newDelegate.onAttach = letGo;
        }
        EXPECT_TRUE(taking->attachWithIME());
        EXPECT_EQ(ime()->attachedDelegate(), taking);
        type("new");
        EXPECT_STREQ(taking->getString(), "new");
        EXPECT_EQ(parent->getChildrenCount(), 1u);
        EXPECT_TRUE(taking->detachWithIME());
        parent->removeChild(taking, true);
    }
}

// What a game folder may have in place of its gamecontrollerdb.txt: a FIFO (the
// window would wait for a writer before it opened), a folder, a device or a
// socket is refused with a line that says what it is, and the window opens.
TEST_F(InputBadInput, AControllerMappingsFileThatIsNoRegularFileIsRefused) {
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string folder = makeFolder("pad-mappings");
        ASSERT_FALSE(folder.empty());
        const std::string path = folder + "/gamecontrollerdb.txt";
        ASSERT_TRUE(makeSpecialFile(kind, path));
        log.clear();
        {
            FifoHangGuard guard({path}, std::chrono::seconds(20));
            loadMappingsOf(folder);
            EXPECT_FALSE(guard.released()) << "the window waited on the FIFO";
        }
        EXPECT_TRUE(logged(std::string("(") + kind.logged + ", not a regular file)")) << log;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// A gamecontrollerdb.txt the platform library cannot read (an empty one, say) is named
// in the run's log, where a problem report carries it, and the game goes on.
TEST_F(InputBadInput, AControllerMappingsFileTheLibraryCannotReadIsLogged) {
    const std::string folder = makeFolder("pad-mappings");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/gamecontrollerdb.txt";
    std::ofstream{path};
    log.clear();
    loadMappingsOf(folder);
    EXPECT_TRUE(logged(path + ": cannot read the controller mappings: ")) << log;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A gamecontrollerdb.txt past the size any list of mappings has (the community's
// list of every known pad is under a megabyte) is refused with a line before it
// is read: the platform library read the whole file into memory at once.
TEST_F(InputBadInput, AHugeControllerMappingsFileIsRefusedUnread) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocator hooks to count with";
    const std::string folder = makeFolder("pad-mappings");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/gamecontrollerdb.txt";
    std::ofstream(path) << "# mappings, then nothing but zero bytes\n";
    ASSERT_EQ(truncate(path.c_str(), desktop_input::kMaxGamepadMappingsBytes + 1), 0);  // sparse
    log.clear();
    const long long peak = peak_allocation::measure([&] { loadMappingsOf(folder); });
    EXPECT_LT(peak, 1024 * 1024);
    EXPECT_TRUE(logged(path + ": controller mappings of " + std::to_string(desktop_input::kMaxGamepadMappingsBytes + 1) +
                       " bytes, more than the " + std::to_string(desktop_input::kMaxGamepadMappingsBytes) +
                       " read; none added"))
        << log;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
