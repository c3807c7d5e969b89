// SurfaceViewTest.cpp: the surface view on a real headless GL context: presenting and
// reading pixels, injected window events reaching touch delegates in design units, text
// input to the attached IME delegate, and the keyboard's notifications and touch rules.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>

#include "PlatformTestSupport.h"
#include "base/CCSet.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCConfiguration.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/CustomUITextField.h"
#include "platform/PlatformWindow.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "support/HeapInUse.h"

namespace {

// A 4x4 opaque white texture, owned by the caller.
CCTexture2D* newWhiteTexture() {
    unsigned char white[4 * 4 * 4];
    std::fill(std::begin(white), std::end(white), 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    return texture;
}

class TextReceiver : public CCIMEDelegate {
public:
    explicit TextReceiver(CallLog& log, bool attachable = true) : m_log(log), m_attachable(attachable) {}
    std::string text;

protected:
    bool canAttachWithIME() override { return m_attachable; }
    bool canDetachWithIME() override { return true; }
    void didAttachWithIME() override { m_log.add("attach"); }
    void didDetachWithIME() override { m_log.add("detach"); }
    void insertText(const char* t, int len) override {
        text.append(t, static_cast<size_t>(len));
        m_log.add("insert" + std::to_string(len));
    }
    void deleteBackward() override { m_log.add("delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { m_log.add("willShow"); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override { m_log.add("didShow"); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo&) override { m_log.add("willHide"); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { m_log.add("didHide"); }

private:
    CallLog& m_log;
    bool m_attachable;
};

class TouchRecorder : public CCObject, public CCTouchDelegate {
public:
    std::vector<CCPoint> began;
    int moved = 0;
    int ended = 0;
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        began.push_back(touch->getLocationInView());
        return true;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { ++moved; }
    void ccTouchEnded(CCTouch*, CCEvent*) override { ++ended; }
};

class EditField : public CustomUITextField {
public:
    bool focused = true;
    int resigned = 0;
    bool isFirstResponder() const override { return focused; }
    bool resignFirstResponder() override {
        ++resigned;
        focused = false;
        return true;
    }
};

class SurfaceViewTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        recorder = new TouchRecorder();
        dispatcher->addTargetedDelegate(recorder, 0, true);
        CCEGLView::sharedOpenGLView()->setTouchDelegate(dispatcher);
    }
    void TearDown() override {
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        dispatcher->release();
        recorder->release();
        SurfaceTest::TearDown();
    }

    CCTouchDispatcher* dispatcher = nullptr;
    TouchRecorder* recorder = nullptr;
    CallLog log;
};

TEST_F(SurfaceViewTest, PresentsTheClearColourAndReadsItBack) {
    EXPECT_EQ(m_view->getWidth(), 64);
    EXPECT_EQ(m_view->getHeight(), 96);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(m_view->readPixels(rgba, w, h));
    ASSERT_EQ(rgba.size(), 64u * 96u * 4u);
    // 0.2 x 255 = 51, 0.4 x 255 = 102, 0.6 x 255 = 153 on an 8-bit surface.
    for (size_t i : {size_t{0}, rgba.size() / 2, rgba.size() - 4}) {
        EXPECT_EQ(rgba[i], 51);
        EXPECT_EQ(rgba[i + 1], 102);
        EXPECT_EQ(rgba[i + 2], 153);
        EXPECT_EQ(rgba[i + 3], 255);
    }
    m_view->swapBuffers();
}

// Sprites outside batch nodes are drawn through buffers of the context they were
// first drawn in. A view made after that one closed has a new context, where
// other code may already hold buffers of the same names: the sprites must get
// buffers of their own there, not write into those.
TEST_F(SurfaceTest, QueuedSpritesDrawInEveryNewContext) {
    auto drawnCentre = [](const ccColor3B& colour) {
        CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());
        CCTexture2D* texture = newWhiteTexture();
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        sprite->setPosition(CCPoint(32, 48));
        sprite->setScale(8);
        sprite->setColor(colour);
        glClearColor(0, 0, 0, 1);
        CCDirector::clearFrame();
        sprite->visit();
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(32, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<unsigned char>(rgba, rgba + 3);
    };
    EXPECT_EQ(drawnCentre(ccc3(255, 0, 0)), (std::vector<unsigned char>{255, 0, 0}));

    closeHeadlessView(m_view);
    m_view = openHeadlessView(64, 96);
    ASSERT_NE(m_view, nullptr);
    const std::array<GLuint, 8> others = takeBuffersOfSomebodyElse();
    EXPECT_EQ(drawnCentre(ccc3(0, 255, 0)), (std::vector<unsigned char>{0, 255, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteBuffers(8, others.data());
}

// Headless, presenting a frame is the only point where the driver is told the
// frame is complete. Frames of thousands of quads presented one after another
// must not pile up in the driver: what it holds after twenty of them is what it
// held after a few.
TEST_F(SurfaceTest, PresentedFramesDoNotPileUpInTheDriver) {
    CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());
    CCTexture2D* texture = newWhiteTexture();
    const int kQuads = 8000;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, kQuads);
    texture->release();
    for (int i = 0; i < kQuads; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setPosition(CCPoint(static_cast<float>(2 + i % 60), static_cast<float>(2 + i / 60 % 90)));
        batch->addChild(sprite);
    }
    auto frame = [&] {
        CCDirector::clearFrame();
        batch->visit();
        m_view->swapBuffers();
    };
    for (int i = 0; i < 4; ++i) frame();
    const std::size_t settled = heapBytesInUse();
    for (int i = 0; i < 20; ++i) frame();
    const std::size_t later = heapBytesInUse();
    const std::size_t grown = later > settled ? later - settled : 0;
    EXPECT_LT(grown, std::size_t{3} << 20) << "bytes held after 24 frames beyond those after 4: " << grown;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SurfaceViewTest, GPUFactsAreGatheredFromTheContext) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    EXPECT_GT(conf->getMaxTextureSize(), 0);
    EXPECT_TRUE(conf->supportsNPOT());
    // Mesa offers vertex array objects; their entry points come through the context.
    EXPECT_TRUE(conf->supportsShareableVAO());
    EXPECT_TRUE(ccGLExtensionFunctionLoaded("glGenVertexArraysOES"));
    GLuint vao = 0;
    glGenVertexArraysOES(1, &vao);
    EXPECT_NE(vao, 0u);
    glDeleteVertexArraysOES(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // the sample-limit query left none
    EXPECT_STRNE(conf->getCString("gl.renderer", ""), "");
    CCConfiguration::purgeConfiguration();
}

TEST_F(SurfaceViewTest, MouseEventsReachDelegatesInDesignUnits) {
    // Design 32x48 on the 64x96 surface: two pixels per point.
    CCEGLView::sharedOpenGLView()->setDesignResolutionSize(32, 48, kResolutionExactFit);
    pushMouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20);
    pushMouseEvent(SDL_MOUSEMOTION, 12, 22);
    pushMouseEvent(SDL_MOUSEBUTTONUP, 12, 22);
    m_view->pollEvents();
    ASSERT_EQ(recorder->began.size(), 1u);
    EXPECT_FLOAT_EQ(recorder->began[0].x, 5);
    EXPECT_FLOAT_EQ(recorder->began[0].y, 10);
    EXPECT_EQ(recorder->moved, 1);
    EXPECT_EQ(recorder->ended, 1);
    EXPECT_EQ(CCEGLViewProtocol::liveTouchCount(), 0);
}

TEST_F(SurfaceViewTest, ViewPointsAreScaledToPixelsOnAHighDensityScreen) {
    m_view->setContentScaleFactor(2);
    int id = 3;
    float x = 10;
    float y = 20;
    m_view->touchesBegan(1, &id, &x, &y);
    m_view->touchesEnded(1, &id, &x, &y);
    ASSERT_EQ(recorder->began.size(), 1u);
    // Design and surface are both 64x96: pixels and points agree.
    EXPECT_FLOAT_EQ(recorder->began[0].x, 20);
    EXPECT_FLOAT_EQ(recorder->began[0].y, 40);
    m_view->setContentScaleFactor(1);
}

// A window is kept to what GL draws whole: 16384 pixels of its surface each way. On a
// high-density screen those are fewer window units (8192 at twice the pixels); the
// largest was counted in units, so a window of 10000 units had a 20000-pixel surface.
TEST(WindowLargestSide, CountsTheSurfacesPixels) {
    const struct {
        int units;
        int pixels;
        int largest;
    } cases[] = {
        {1000, 1000, 16384},   // one pixel a unit
        {20000, 20000, 16384}, // already too large: the largest is the same
        {1000, 2000, 8192},    // two pixels a unit
        {10000, 20000, 8192},
        {1000, 1500, 10922},   // one and a half: no side whose pixels pass 16384
        {2, 3, 10922},
        {1000, 500, 16384},    // fewer pixels than units: the units bound it
        {0, 0, 16384},         // no size yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " units, " + std::to_string(c.pixels) + " pixels");
        const int largest = platformLargestWindowSide(c.units, c.pixels);
        EXPECT_EQ(largest, c.largest);
        if (c.units > 0) {
            EXPECT_LE(static_cast<long long>(largest) * c.pixels / c.units, kPlatformWindowMaxSide);
        }
    }
}

TEST_F(SurfaceViewTest, ViewportAndScissorRefuseValuesWithoutAPixel) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setViewPortInPoints(1, 2, 30, 40);
    view->setScissorInPoints(3, 4, 10, 20);
    const GLint viewport[4] = {1, 2, 30, 40};
    const GLint scissor[4] = {3, 4, 10, 20};
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    const float bad[] = {nan, inf, -inf, 3e9f, -3e9f, 1e30f};
    for (float v : bad) {
        SCOPED_TRACE(v);
        for (int at = 0; at < 4; ++at) {
            float r[4] = {0, 0, 8, 8};
            r[at] = v;
            view->setViewPortInPoints(r[0], r[1], r[2], r[3]);
            view->setScissorInPoints(r[0], r[1], r[2], r[3]);
            GLint box[4] = {};
            glGetIntegerv(GL_VIEWPORT, box);
            EXPECT_TRUE(std::equal(box, box + 4, viewport));
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_TRUE(std::equal(box, box + 4, scissor));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    view->setViewPortInPoints(0, 0, 64, 96);
}

TEST_F(SurfaceViewTest, FingersGetSmallStableIds) {
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.touchId = 77;
    event.tfinger.fingerId = 0x7fffffff12345678LL;  // would collide if cut to 32 bits
    event.tfinger.x = 0.5f;
    event.tfinger.y = 0.25f;
    SDL_PushEvent(&event);
    event.tfinger.fingerId = 0x0000000012345678LL;
    event.tfinger.x = 0.25f;
    SDL_PushEvent(&event);
    event.type = SDL_FINGERUP;
    SDL_PushEvent(&event);
    event.tfinger.fingerId = 0x7fffffff12345678LL;
    SDL_PushEvent(&event);
    m_view->pollEvents();
    ASSERT_EQ(recorder->began.size(), 2u);
    EXPECT_FLOAT_EQ(recorder->began[0].x, 32);
    EXPECT_FLOAT_EQ(recorder->began[0].y, 24);
    EXPECT_FLOAT_EQ(recorder->began[1].x, 16);
    EXPECT_EQ(recorder->ended, 2);
    EXPECT_EQ(CCEGLViewProtocol::liveTouchCount(), 0);
}

TEST_F(SurfaceViewTest, TypedTextGoesToTheAttachedDelegateAsUtf8Bytes) {
    TextReceiver receiver(log);
    ASSERT_TRUE(receiver.attachWithIME());
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    EXPECT_TRUE(m_view->isFirstResponder());
    EXPECT_TRUE(SDL_IsTextInputActive());

    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", "\xC3\xA9");  // é
    SDL_PushEvent(&event);
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", "\xE4\xB8\xAD");  // 中
    SDL_PushEvent(&event);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&key);
    m_view->pollEvents();
    EXPECT_EQ(receiver.text, "\xC3\xA9\xE4\xB8\xAD\n");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"attach", "willShow", "didShow", "insert2",
                                                   "insert3", "delete", "insert1"}));

    log.clear();
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"willHide", "didHide"}));
    // With the keyboard closed, typing goes nowhere.
    SDL_PushEvent(&event);
    m_view->pollEvents();
    EXPECT_EQ(receiver.text, "\xC3\xA9\xE4\xB8\xAD\n");
}

TEST_F(SurfaceViewTest, MarkedTextIsCommittedByUnmark) {
    TextReceiver receiver(log);
    ASSERT_TRUE(receiver.attachWithIME());
    m_view->setMarkedText("ni");
    m_view->unmarkText();
    m_view->unmarkText();  // nothing marked any more
    EXPECT_EQ(receiver.text, "ni");
}

TEST_F(SurfaceViewTest, WhileTheKeyboardIsUpATouchOnlyClosesTheFocusedField) {
    EditField field;
    m_view->addSubview(&field);
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    ASSERT_TRUE(m_view->isKeyboardShown());

    int id = 0;
    float x = 10;
    float y = 10;
    m_view->touchesBegan(1, &id, &x, &y);
    EXPECT_EQ(field.resigned, 1);
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    EXPECT_FALSE(m_view->isKeyboardShown());
    // The rest of that touch is dropped too, even after the keyboard went away.
    m_view->touchesMoved(1, &id, &x, &y);
    m_view->touchesEnded(1, &id, &x, &y);
    EXPECT_TRUE(recorder->began.empty());
    EXPECT_EQ(recorder->moved + recorder->ended, 0);

    // The next touch is the engine's again.
    m_view->touchesBegan(1, &id, &x, &y);
    m_view->touchesEnded(1, &id, &x, &y);
    EXPECT_EQ(recorder->began.size(), 1u);
    m_view->removeSubview(&field);
}

TEST(IMEDispatcherTest, AttachingASecondDelegateNeedsBothToAgree) {
    CallLog log;
    TextReceiver first(log);
    TextReceiver refuser(log, false);
    TextReceiver second(log);
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    ASSERT_TRUE(first.attachWithIME());
    EXPECT_FALSE(refuser.attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), &first);
    ASSERT_TRUE(second.attachWithIME());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"attach", "detach", "attach"}));
    EXPECT_FALSE(first.detachWithIME());  // not attached
    ime->dispatchInsertText("abc", 0);
    ime->dispatchInsertText(nullptr, 3);
    EXPECT_TRUE(second.text.empty());
    EXPECT_TRUE(second.detachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
}

TEST(IMEDispatcherTest, ADestroyedDelegateLeavesTheAttachmentAndTheList) {
    CallLog log;
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    {
        TextReceiver gone(log);
        ASSERT_TRUE(gone.attachWithIME());
        EXPECT_TRUE(ime->isRegistered(&gone));
    }
    EXPECT_EQ(ime->attachedDelegate(), nullptr);
    ime->dispatchInsertText("x", 1);  // reaches nobody, crashes nothing
    ime->dispatchDeleteBackward();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"attach"}));
}

}  // namespace
