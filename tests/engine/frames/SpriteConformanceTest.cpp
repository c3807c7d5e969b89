// SpriteConformanceTest.cpp: the sprite's quad worked out by hand for every order
// of frames, rects and flips, colours under opacity, and frames from sheets and
// animation files reaching a sprite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FramesTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "nodes/CCNodeRGBA.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace frames_test;

namespace {

// What the sprite should show: its texture rect in points, turned or not, the
// frame's offset and untrimmed size, and the flips.
struct Look {
    // In points and measured upright: for a turned frame the width still runs along the sprite's x
    // axis, though it lies down the texture. A 30x40 turned rect therefore takes up 40 across and
    // 30 down in the sheet.
    CCRect rect;
    bool rotated;
    // Distance from the centre of the untrimmed box to the centre of the rect, in points and
    // before flips. expectedQuad negates it on a flipped axis, so a case lists the frame's own
    // offset even when the sprite is flipped.
    CCPoint offset;
    CCSize untrimmed;
    bool flipX, flipY;
};

// The quad of a self-rendered sprite with that look on a texture of w x h pixels.
ccV3F_C4B_T2F_Quad expectedQuad(const Look& look, float w, float h, float factor) {
    // Zero-initialised, so the colours stay 0 in the expected quad. expectCorner compares
    // positions and texture coordinates and leaves colours out; they have their own test below.
    ccV3F_C4B_T2F_Quad q{};
    const CCRect& r = look.rect;
    // Centres the rect in the untrimmed box and then shifts it by the offset, which changes sign
    // with the flip. For 10x20 of 16x24 at (3,-2), ox is 3 + 3 = 6 and oy is -2 + 2 = 0; flipped
    // along x, ox becomes -3 + 3 = 0.
    const float ox = (look.flipX ? -look.offset.x : look.offset.x) + (look.untrimmed.width - r.size.width) * 0.5f;
    const float oy = (look.flipY ? -look.offset.y : look.offset.y) + (look.untrimmed.height - r.size.height) * 0.5f;
    const float x2 = ox + r.size.width, y2 = oy + r.size.height;
    // Flips leave the corners in their usual places: bl stays the lower left one. Mirroring shows
    // up in the texture coordinates and in the negated offset.
    q.bl.vertices = {ox, oy, 0};
    q.br.vertices = {x2, oy, 0};
    q.tl.vertices = {ox, y2, 0};
    q.tr.vertices = {x2, y2, 0};
    // Positions above stay in points, while texture coordinates are fractions of a size in pixels,
    // so the rect is scaled by the content scale factor here. At factor 2 a rect at x 20 starts at
    // pixel 40.
    const float x = r.origin.x * factor, y = r.origin.y * factor;
    const float rw = r.size.width * factor, rh = r.size.height * factor;
    if (look.rotated) {
        // A turned rect swaps its sides in the texture: its height runs along u and its width
        // along v. For (10,20,30,40) on 256x128 this gives left 10/256, right 50/256, top 20/128
        // and bottom 50/128.
        float left = x / w, right = (x + rh) / w, top = y / h, bottom = (y + rw) / h;
        // The sprite's x axis follows v here, so flipping along x exchanges top and bottom, and
        // flipping along y exchanges left and right. That is the opposite of the pairing in the
        // unturned branch.
        if (look.flipX) std::swap(top, bottom);
        if (look.flipY) std::swap(left, right);
        // Going from bl to br changes v alone, and going from bl to tl changes u alone, which is
        // what a quarter turn in the sheet means for the upright sprite.
        q.bl.texCoords = {left, top};
        q.br.texCoords = {left, bottom};
        q.tl.texCoords = {right, top};
        q.tr.texCoords = {right, bottom};
    } else {
        float left = x / w, right = (x + rw) / w, top = y / h, bottom = (y + rh) / h;
        if (look.flipX) std::swap(left, right);
        if (look.flipY) std::swap(top, bottom);
        // v grows downwards in the image while y grows upwards on screen, so the lower corners
        // take the larger v.
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
    }
    return q;
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so the engine may order its arithmetic
// differently from expectedQuad. The corner's name goes into the failure message because the same
// lines run four times per quad.
void expectCorner(const ccV3F_C4B_T2F& got, const ccV3F_C4B_T2F& want, const char* corner) {
    EXPECT_FLOAT_EQ(got.vertices.x, want.vertices.x) << corner;
    EXPECT_FLOAT_EQ(got.vertices.y, want.vertices.y) << corner;
    EXPECT_FLOAT_EQ(got.vertices.z, want.vertices.z) << corner;
    EXPECT_FLOAT_EQ(got.texCoords.u, want.texCoords.u) << corner;
    EXPECT_FLOAT_EQ(got.texCoords.v, want.texCoords.v) << corner;
}

// Takes w and h in pixels and the look in points, with factor joining the two. Besides the quad it
// checks the sprite's getters, since a sprite could draw the right corners and still report a
// stale rect, size or flip.
void expectQuad(CCSprite* sprite, const Look& look, float w, float h, float factor) {
    const ccV3F_C4B_T2F_Quad got = sprite->getQuad();
    const ccV3F_C4B_T2F_Quad want = expectedQuad(look, w, h, factor);
    expectCorner(got.bl, want.bl, "bl");
    expectCorner(got.br, want.br, "br");
    expectCorner(got.tl, want.tl, "tl");
    expectCorner(got.tr, want.tr, "tr");
    EXPECT_TRUE(sprite->getTextureRect().equals(look.rect));
    EXPECT_EQ(sprite->isTextureRectRotated(), look.rotated);
    // The content size has to be the untrimmed size and not the rect's, because anchoring and
    // layout work from it: the trimmed 10x20 frame reports 16x24.
    EXPECT_TRUE(sprite->getContentSize().equals(look.untrimmed));
    EXPECT_EQ(sprite->isFlipX(), look.flipX);
    EXPECT_EQ(sprite->isFlipY(), look.flipY);
}

// One row of the table: steps are run on a fresh sprite under the given content scale factor, and
// look is the state they must end in, whatever order they came in. The name appears in failure
// traces.
struct QuadCase {
    const char* name;
    float factor;
    std::function<void(CCSprite*, CCTexture2D*)> steps;
    Look look;
};

// Builds the table that both the self-rendered and the batched test walk through, so a new row is
// checked in both settings. Frames are given in pixels and looks in points, which differ in the
// rows at content scale 2.
std::vector<QuadCase> quadCases() {
    // Trimmed frames in pixels: 10x20 of 16x24 at (3,-2); the same turned.
    const auto trimmed = [](CCTexture2D* t) {
        return CCSpriteFrame::createWithTexture(t, CCRect(40, 8, 10, 20), false, CCPoint(3, -2), CCSize(16, 24));
    };
    const auto turned = [](CCTexture2D* t) {
        return CCSpriteFrame::createWithTexture(t, CCRect(10, 20, 30, 40), true, CCPoint(-1, 5), CCSize(36, 50));
    };
    // The steps capture the two frame makers by value, as they are run after this function has
    // returned. Each frame is made when its steps run, and so under the content scale factor the
    // test has set by then.
    return {
        {"trimmed frame", 1, [=](CCSprite* s, CCTexture2D* t) { s->setDisplayFrame(trimmed(t)); },
         {CCRect(40, 8, 10, 20), false, CCPoint(3, -2), CCSize(16, 24), false, false}},
        {"trimmed frame then flip X",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             s->setDisplayFrame(trimmed(t));
             s->setFlipX(true);
         },
         {CCRect(40, 8, 10, 20), false, CCPoint(3, -2), CCSize(16, 24), true, false}},
        {"flip X and Y then trimmed frame",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             // The flips come before the frame here, so the sprite has to apply them to an offset
             // it receives later. The expected corner is ox = -3 + 3 = 0 and oy = 2 + 2 = 4.
             s->setFlipX(true);
             s->setFlipY(true);
             s->setDisplayFrame(trimmed(t));
         },
         {CCRect(40, 8, 10, 20), false, CCPoint(3, -2), CCSize(16, 24), true, true}},
        {"turned frame", 1, [=](CCSprite* s, CCTexture2D* t) { s->setDisplayFrame(turned(t)); },
         {CCRect(10, 20, 30, 40), true, CCPoint(-1, 5), CCSize(36, 50), false, false}},
        {"turned frame flipped both ways",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             s->setDisplayFrame(turned(t));
             s->setFlipY(true);
             s->setFlipX(true);
         },
         {CCRect(10, 20, 30, 40), true, CCPoint(-1, 5), CCSize(36, 50), true, true}},
        {"flip Y then turned frame",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             s->setFlipY(true);
             s->setDisplayFrame(turned(t));
         },
         {CCRect(10, 20, 30, 40), true, CCPoint(-1, 5), CCSize(36, 50), false, true}},
        {"turned frame then a plain rect keeps the frame's offset",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             s->setDisplayFrame(turned(t));
             // A bare rect resets the turn and makes the untrimmed size equal to the rect's, but
             // the offset (-1,5) from the earlier frame remains. The quad then spans x from -1 to
             // 7 and y from 5 to 11.
             s->setTextureRect(CCRect(0, 0, 8, 6));
         },
         {CCRect(0, 0, 8, 6), false, CCPoint(-1, 5), CCSize(8, 6), false, false}},
        {"flip X twice",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             s->setDisplayFrame(trimmed(t));
             s->setFlipX(true);
             // Setting the same flip again must change nothing. If it toggled or negated the
             // offset a second time, the final call with false would not lead back to the plain
             // look.
             s->setFlipX(true);
             s->setFlipX(false);
         },
         {CCRect(40, 8, 10, 20), false, CCPoint(3, -2), CCSize(16, 24), false, false}},
        {"trimmed frame at content scale 2",
         2,
         [=](CCSprite* s, CCTexture2D* t) {
             // The frame's pixel values are halved in the look: rect (40,8,10,20) becomes
             // (20,4,5,10), offset (3,-2) becomes (1.5,-1) and size 16x24 becomes 8x12. The
             // texture coordinates still match those at scale 1.
             s->setDisplayFrame(trimmed(t));
             s->setFlipX(true);
         },
         {CCRect(20, 4, 5, 10), false, CCPoint(1.5f, -1), CCSize(8, 12), true, false}},
        {"turned frame at content scale 2",
         2,
         [=](CCSprite* s, CCTexture2D* t) { s->setDisplayFrame(turned(t)); },
         {CCRect(5, 10, 15, 20), true, CCPoint(-0.5f, 2.5f), CCSize(18, 25), false, false}},
        {"rect with untrimmed size, flipped",
         1,
         [=](CCSprite* s, CCTexture2D* t) {
             // setTextureRect does not choose a texture, so the sheet is set first; the other rows
             // get it through their frame. With no offset, the 20x10 rect sits at (5,10) in its
             // 30x30 box, and the flip alters texture coordinates alone.
             s->setTexture(t);
             s->setFlipY(true);
             s->setTextureRect(CCRect(16, 32, 20, 10), true, CCSize(30, 30));
         },
         {CCRect(16, 32, 20, 10), true, CCPoint(0, 0), CCSize(30, 30), false, true}},
    };
}

class SpriteConformanceTest : public FramesTest {
protected:
    void SetUp() override {
        // The base fixture is set up before any image is written. The sheet's 256x128 must agree
        // with the size the quad tests pass to expectedQuad, as the expected texture coordinates
        // are divided by it.
        FramesTest::SetUp();
        writeImage("sheet.png", 256, 128);
        writeImage("other.png", 64, 64);
    }
};

}  // namespace

// Each sprite starts on the 64x64 texture and is moved to the sheet by the steps. Texture
// coordinates left over from the first texture would therefore show up as wrong fractions.
TEST_F(SpriteConformanceTest, QuadFollowsEveryOrderOfFramesRectsAndFlips) {
    const std::vector<QuadCase> cases = quadCases();
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCDirector::sharedDirector()->setContentScaleFactor(c.factor);
        CCTexture2D* sheet = texture("sheet.png");
        CCSprite* sprite = CCSprite::createWithTexture(texture("other.png"));
        ASSERT_NE(sprite, nullptr);
        c.steps(sprite, sheet);
        EXPECT_EQ(sprite->getTexture(), sheet);
        expectQuad(sprite, c.look, 256, 128, c.factor);
        // The director is shared by all tests in the process, so the scale goes back to 1 before
        // the next case or test builds anything.
        CCDirector::sharedDirector()->setContentScaleFactor(1);
    }
}

// Inside a batch node the same quad lands in the atlas, moved to the sprite's
// place, once the batch node has the sprite update its transform.
TEST_F(SpriteConformanceTest, BatchedQuadMatchesTheSelfRenderedOne) {
    for (const QuadCase& c : quadCases()) {
        SCOPED_TRACE(c.name);
        CCDirector::sharedDirector()->setContentScaleFactor(c.factor);
        CCTexture2D* sheet = texture("sheet.png");
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(sheet, 4);
        // The sprite uses the batch node's own texture from the start, because a batch node draws
        // all its children from one atlas and accepts no child with another texture.
        CCSprite* sprite = CCSprite::createWithTexture(sheet);
        batch->addChild(sprite);
        sprite->setPosition(CCPoint(100, 50));
        c.steps(sprite, sheet);
        // Stands in for the batch node's draw, which would call this on its children. Without it
        // the atlas could still hold the quad from before the position and the steps were applied.
        sprite->updateTransform();
        ASSERT_NE(sprite->getAtlasIndex(), CCSpriteIndexNotInitialized);
        // The sprite's place in the atlas is looked up after the steps and after the check above,
        // since the uninitialised marker would index far outside the quads.
        const ccV3F_C4B_T2F_Quad got = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
        ccV3F_C4B_T2F_Quad want = expectedQuad(c.look, 256, 128, c.factor);
        // With the default anchor in the middle, the content box starts half its size below and
        // left of (100,50). For the 16x24 frame that is (92,38), so a bl corner at (6,0) in the
        // sprite lands at (98,38) in the atlas.
        const float dx = 100 - c.look.untrimmed.width * 0.5f, dy = 50 - c.look.untrimmed.height * 0.5f;
        for (ccV3F_C4B_T2F* corner : {&want.bl, &want.br, &want.tl, &want.tr}) {
            corner->vertices.x += dx;
            corner->vertices.y += dy;
        }
        expectCorner(got.bl, want.bl, "bl");
        expectCorner(got.br, want.br, "br");
        expectCorner(got.tl, want.tl, "tl");
        expectCorner(got.tr, want.tr, "tr");
        CCDirector::sharedDirector()->setContentScaleFactor(1);
    }
}

// A frame read back from a sprite shows the same again, flipped or not, and a
// sprite made from a frame is the sprite that displays it.
TEST_F(SpriteConformanceTest, DisplayedFramesRoundTrip) {
    // Run at two scales because frames store pixels and sprites hold points: at factor 2 a missed
    // or doubled conversion on the way back would alter the rect, offset or size.
    for (const float factor : {1.0f, 2.0f}) {
        SCOPED_TRACE(factor);
        CCDirector::sharedDirector()->setContentScaleFactor(factor);
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture("sheet.png"), CCRect(10, 20, 30, 40), true,
                                                                CCPoint(4, -6), CCSize(50, 44));
        CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));
        // A flip belongs to the sprite and not to the frame, so the sprite must still count as
        // displaying the same frame.
        sprite->setFlipX(true);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));

        // Read back while the sprite is flipped, so the offset has to come out as (4,-6) and not
        // with its x negated as it is used for drawing.
        CCSpriteFrame* back = sprite->displayFrame();
        EXPECT_TRUE(back->getRectInPixels().equals(frame->getRectInPixels()));
        EXPECT_EQ(back->isRotated(), true);
        EXPECT_TRUE(back->getOffsetInPixels().equals(frame->getOffsetInPixels()));
        EXPECT_TRUE(back->getOriginalSizeInPixels().equals(frame->getOriginalSizeInPixels()));

        CCSprite* other = CCSprite::createWithTexture(texture("other.png"));
        other->setDisplayFrame(back);
        EXPECT_TRUE(other->isFrameDisplayed(frame));
        // Copies of the quad are taken flipped (a), unflipped (b) and from the second sprite (c).
        // At scale 1 the left edge is -4 + 10 = 6 in a and 4 + 10 = 14 in b.
        const ccV3F_C4B_T2F_Quad a = sprite->getQuad();
        sprite->setFlipX(false);
        const ccV3F_C4B_T2F_Quad b = sprite->getQuad();
        const ccV3F_C4B_T2F_Quad c = other->getQuad();
        // Compared byte for byte, colours included, so both sprites must have reached the quad
        // through the same arithmetic. The next check makes sure the flip did change the quad,
        // without which the match would prove little.
        EXPECT_EQ(0, std::memcmp(&b, &c, sizeof(b)));
        EXPECT_NE(0, std::memcmp(&a, &b, sizeof(a)));
        CCDirector::sharedDirector()->setContentScaleFactor(1);
    }
}

TEST_F(SpriteConformanceTest, ColoursFollowOpacityAndTheTexturesAlpha) {
    // The modify field says whether the colour is multiplied by the displayed opacity, as
    // premultiplied textures need. When it is false the opacity reaches alpha alone.
    struct Case {
        const char* name;
        bool modify;
        GLubyte parentOpacity;
        GLubyte opacity;
        ccColor3B color;
        ccColor4B want;
    };
    // Products are divided by 255 and cut off, not rounded. With opacity 100, 200 gives 78.4 and
    // so 78, 51 gives 20 and 3 gives 1.2 and so 1. Under a parent at 128, a full child shows 128
    // and colour 10 becomes 5.
    const Case cases[] = {
        {"premultiplied at 128", true, 255, 128, {255, 255, 255}, {128, 128, 128, 128}},
        {"straight at 128", false, 255, 128, {255, 255, 255}, {255, 255, 255, 128}},
        {"premultiplied truncates", true, 255, 100, {200, 51, 3}, {78, 20, 1, 100}},
        {"parent's opacity cascades", true, 128, 255, {255, 0, 10}, {128, 0, 5, 128}},
        {"parent's opacity, straight", false, 128, 255, {255, 0, 10}, {255, 0, 10, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNodeRGBA* parent = CCNodeRGBA::create();
        // Without this the parent's opacity would stay its own and the cascading rows would see
        // 255 on the sprite.
        parent->setCascadeOpacityEnabled(true);
        CCSprite* sprite = CCSprite::createWithTexture(texture("sheet.png"));
        parent->addChild(sprite);
        sprite->setOpacityModifyRGB(c.modify);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        // Set last, when the child is already attached with its own colour and opacity, so the
        // change has to be pushed down and the child's quad colours worked out again.
        parent->setOpacity(c.parentOpacity);
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.modify);
        const ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        for (const ccV3F_C4B_T2F* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
            EXPECT_EQ(corner->colors.r, c.want.r);
            EXPECT_EQ(corner->colors.g, c.want.g);
            EXPECT_EQ(corner->colors.b, c.want.b);
            EXPECT_EQ(corner->colors.a, c.want.a);
        }
    }
}

// Animations read from a file hold copies of their sprite frames, so the frame
// cache's own frames are unused as soon as the file is read, and an alias of
// a format 3 sheet names its frame in an animation.
TEST_F(SpriteConformanceTest, AnimationFilesLeaveTheCachesFramesUnused) {
    // The size in textureRect is deliberately unlike spriteSize. The rect expected below,
    // (16,4,8,6), takes its origin from textureRect and its size from spriteSize, so 99 must not
    // turn up anywhere.
    const std::string frame3 = entry("spriteSize", "{8,6}") + entry("spriteOffset", "{1,0}") +
                               entry("spriteSourceSize", "{10,6}") + entry("textureRect", "{{16,4},{99,99}}") +
                               "<key>textureRotated</key><true/>";
    writeText("sheet.plist", plist(dict("frames", dict("f3", frame3 + array("aliases", "<string>al</string>"))) +
                                   dict("metadata", "<key>format</key><integer>3</integer>")));
    // The animation file names the sheet itself, so reading the animations is also what fills the
    // frame cache; the test never loads the sheet directly.
    const std::string sheets = array("spritesheets", "<string>sheet.plist</string>");
    struct Case {
        const char* name;
        std::string animations;
        std::string properties;
        float duration;
        unsigned int loops;
    };
    // Format 1 gives each frame the same delay: two frames at 0.5 last 1.0, played once. Format 2
    // counts in units: one frame of 3 units at 0.25 each lasts 0.75, with 4 loops read from the
    // file.
    const Case cases[] = {
        {"format 1", dict("run", array("frames", "<string>al</string><string>f3</string>") + entry("delay", "0.5")),
         sheets + "<key>format</key><integer>1</integer>", 1.0f, 1u},
        {"format 2",
         dict("run", array("frames", "<dict>" + entry("spriteframe", "al") + entry("delayUnits", "3") + "</dict>") +
                         entry("delayPerUnit", "0.25") + entry("loops", "4")),
         sheets + "<key>format</key><integer>2</integer>", 0.75f, 4u},
    };
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCAnimationCache* animations = CCAnimationCache::sharedAnimationCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty frame cache, so the frames found afterwards were brought
        // in by this case's own animation file.
        frames->removeSpriteFrames();
        writeText("anims.plist", plist(dict("animations", c.animations) + dict("properties", c.properties)));
        animations->addAnimationsWithFile("anims.plist");
        CCAnimation* run = animations->animationByName("run");
        ASSERT_NE(run, nullptr);
        EXPECT_FLOAT_EQ(run->getDuration(), c.duration);
        EXPECT_EQ(run->getLoops(), c.loops);
        ASSERT_GT(run->getFrames()->count(), 0u);
        CCSpriteFrame* first = static_cast<CCAnimationFrame*>(run->getFrames()->objectAtIndex(0))->getSpriteFrame();
        EXPECT_TRUE(first->getRectInPixels().equals(CCRect(16, 4, 8, 6)));
        EXPECT_TRUE(first->isRotated());

        // Shows that the alias does resolve before the purge; otherwise the null results after it
        // could simply mean that the frames were never loaded.
        ASSERT_NE(frames->spriteFrameByName("al"), nullptr);
        // Drops the frames nobody but the cache retains. An animation sharing the cache's frame
        // instead of copying it would keep that frame alive, and the two lookups that follow would
        // find it.
        frames->removeUnusedSpriteFrames();
        EXPECT_EQ(frames->spriteFrameByName("f3"), nullptr);
        EXPECT_EQ(frames->spriteFrameByName("al"), nullptr);
        // The animation still shows its own copy.
        CCSprite* sprite = CCSprite::create();
        sprite->setDisplayFrameWithAnimationName("run", 0);
        EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(16, 4, 8, 6)));
        EXPECT_TRUE(sprite->isTextureRectRotated());
        // The animation cache is shared as well, so "run" is removed to keep the next case from
        // finding this one's animation.
        animations->removeAnimationByName("run");
    }
}

// A parent sprite with a child and a grandchild, changed after its first frame
// in one way at a time, paints under a batch node what the same sprites paint
// standing alone, before and after the change.
TEST_F(SpriteConformanceTest, BatchedSpritesPaintWhatTheyPaintAloneAfterEachChange) {
    CCTexture2D* quadrants = render_test::makeQuadrantTexture(2);
    // The grandchild is not passed to apply; a change that needs it reaches it through the child.
    // Each change must work under a plain node and a batch node alike, so it gets the root through
    // getParent.
    struct Change {
        const char* name;
        std::function<void(CCSprite* parent, CCSprite* child)> apply;
    };
    const Change changes[] = {
        {"a smaller texture rect", [](CCSprite* p, CCSprite*) { p->setTextureRect(CCRect(0, 0, 2, 2)); }},
        {"a wider texture rect", [](CCSprite* p, CCSprite*) { p->setTextureRect(CCRect(0, 0, 4, 4)); }},
        {"a frame of another size",
         [quadrants](CCSprite* p, CCSprite*) {
             p->setDisplayFrame(
                 CCSpriteFrame::createWithTexture(quadrants, CCRect(2, 2, 2, 2), false, CCPoint(1, 0), CCSize(4, 2)));
         }},
        {"a turned rect with an untrimmed size",
         [](CCSprite* p, CCSprite*) { p->setTextureRect(CCRect(0, 0, 2, 4), true, CCSize(6, 4)); }},
        {"the child's rect grows",
         [](CCSprite*, CCSprite* c) { c->setTextureRect(CCRect(0, 0, 4, 2)); }},
        {"flip X", [](CCSprite* p, CCSprite*) { p->setFlipX(true); }},
        {"flip Y", [](CCSprite* p, CCSprite*) { p->setFlipY(true); }},
        {"a new anchor", [](CCSprite* p, CCSprite*) { p->setAnchorPoint(CCPoint(0, 1)); }},
        {"invisible", [](CCSprite* p, CCSprite*) { p->setVisible(false); }},
        {"colour cascading",
         [](CCSprite* p, CCSprite*) {
             p->setCascadeColorEnabled(true);
             p->setColor(ccc3(255, 128, 0));
         }},
        {"opacity cascading",
         [](CCSprite* p, CCSprite*) {
             p->setCascadeOpacityEnabled(true);
             p->setOpacity(128);
         }},
        {"a vertex rect", [](CCSprite* p, CCSprite*) { p->setVertexRect(CCRect(0, 0, 2, 2)); }},
        {"moved along x", [](CCSprite* p, CCSprite*) { p->setPositionX(30); }},
        {"moved along y", [](CCSprite* p, CCSprite*) { p->setPositionY(10); }},
        {"scaled on two axes", [](CCSprite* p, CCSprite*) { p->setScale(2, 3); }},
        {"skewed", [](CCSprite* p, CCSprite*) { p->setSkewX(20); }},
        {"turned about x", [](CCSprite* p, CCSprite*) { p->setRotationX(90); }},
        {"a content size", [](CCSprite* p, CCSprite*) { p->setContentSize(CCSize(6, 6)); }},
        {"the anchor ignored", [](CCSprite* p, CCSprite*) { p->ignoreAnchorPointForPosition(true); }},
        {"opacity leaves the colour", [](CCSprite* p, CCSprite*) {
             p->setOpacity(128);
             p->setOpacityModifyRGB(false);
         }},
        {"the child reordered behind", [](CCSprite* p, CCSprite* c) { p->reorderChild(c, -3); }},
        {"the child's z order set", [](CCSprite*, CCSprite* c) { c->setZOrder(-3); }},
        {"the child removed", [](CCSprite* p, CCSprite* c) { p->removeChild(c, true); }},
        {"the child invisible", [](CCSprite*, CCSprite* c) { c->setVisible(false); }},
        {"hidden, given a smaller rect, shown", [](CCSprite* p, CCSprite*) {
             // The rect changes while the sprite is hidden. The batch node must not lose that
             // update, even though the sprite had nothing to show when it was made.
             p->setVisible(false);
             p->setTextureRect(CCRect(0, 0, 2, 2));
             p->setVisible(true);
         }},
        {"colour and opacity cascading to the grandchild", [](CCSprite* p, CCSprite* c) {
             // Cascading passes one level at a time, so the child needs it switched on too; with
             // the parent alone the colour and opacity would stop at the child.
             c->setCascadeColorEnabled(true);
             c->setCascadeOpacityEnabled(true);
             p->setCascadeColorEnabled(true);
             p->setCascadeOpacityEnabled(true);
             p->setColor(ccc3(0, 255, 128));
             p->setOpacity(100);
         }},
        {"the child moved to the root", [](CCSprite* p, CCSprite* c) {
             // Removal gives up the parent's hold on the child, so the retain keeps it alive until
             // the root has taken it. The release then hands ownership to the root alone.
             c->retain();
             p->removeChild(c, false);
             p->getParent()->addChild(c, 1);
             c->release();
         }},
        {"the parent taken out and put back", [](CCSprite* p, CCSprite*) {
             // The root is fetched first because a removed sprite no longer has a parent to ask.
             CCNode* root = p->getParent();
             p->retain();
             root->removeChild(p, false);
             // Flipped while it belongs to no batch node, so putting it back has to build its
             // atlas quad from the current state and not from the one it left with.
             p->setFlipY(true);
             root->addChild(p);
             p->release();
         }},
        {"the child's anchor ignored, then the parent's size", [](CCSprite* p, CCSprite* c) {
             c->ignoreAnchorPointForPosition(true);
             p->setTextureRect(CCRect(0, 0, 4, 2));
         }},
        {"the root emptied and the parent put back", [](CCSprite* p, CCSprite*) {
             CCNode* root = p->getParent();
             p->retain();
             root->removeAllChildrenWithCleanup(false);
             p->setPosition(CCPoint(30, 30));
             root->addChild(p, 2);
             p->release();
         }},
        {"the parent's children all removed", [](CCSprite* p, CCSprite*) { p->removeAllChildrenWithCleanup(true); }},
        {"the grandchild given to the parent", [](CCSprite* p, CCSprite* c) {
             // The scene gives the child exactly one child of its own, so index 0 is the
             // grandchild.
             CCSprite* g = static_cast<CCSprite*>(c->getChildren()->objectAtIndex(0));
             g->retain();
             c->removeChild(g, false);
             p->addChild(g, -2);
             g->release();
         }},
        {"a new child", [quadrants](CCSprite* p, CCSprite*) {
             CCSprite* late = CCSprite::createWithTexture(quadrants, CCRect(2, 2, 2, 2));
             late->setPosition(CCPoint(-1, 0));
             p->addChild(late, -1);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Builds the same tree under whichever root it is given, paints it, applies the change and
        // paints again. The first frame matters: it gets the sprites into the atlas, so the change
        // has to update existing quads.
        auto scene = [&](CCNode* root) {
            CCSprite* parent = CCSprite::createWithTexture(quadrants, CCRect(0, 0, 2, 4));
            CCSprite* child = CCSprite::createWithTexture(quadrants, CCRect(2, 0, 2, 2));
            CCSprite* grandchild = CCSprite::createWithTexture(quadrants, CCRect(0, 2, 2, 2));
            parent->setPosition(CCPoint(20, 24));
            // At scale 4 the 2x4 parent covers x 16 to 24 and y 16 to 32. The grandchild covers x
            // 20 to 28 and y 24 to 32, overlapping the parent, so changes of z order are visible
            // in the pixels.
            parent->setScale(4);
            child->setPosition(CCPoint(3, 1));
            grandchild->setPosition(CCPoint(0, 3));
            child->addChild(grandchild, -1);
            parent->addChild(child);
            root->addChild(parent);
            Frame first = renderFrame(root);
            change.apply(parent, child);
            return std::make_pair(first, renderFrame(root));
        };
        const auto alone = scene(CCNode::create());
        const auto batched = scene(CCSpriteBatchNode::createWithTexture(quadrants));
        for (int frame = 0; frame < 2; ++frame) {
            const render_test::Bytes& a = frame == 0 ? alone.first.pixels : alone.second.pixels;
            const render_test::Bytes& b = frame == 0 ? batched.first.pixels : batched.second.pixels;
            int differing = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                // A difference of one step per byte is allowed for rounding, as the two paths
                // transform vertices in different places. Larger ones are counted and reported
                // once per frame, not byte by byte.
                if (std::abs(a[i] - b[i]) > 1) ++differing;
            }
            EXPECT_EQ(differing, 0) << "frame " << frame;
        }
    }
}

// Sprites changed while batched and then taken out of the batch node paint on
// their own what sprites never batched paint after the same changes.
TEST_F(SpriteConformanceTest, SpritesTakenOutOfABatchPaintWhatTheyPaintAlone) {
    CCTexture2D* quadrants = render_test::makeQuadrantTexture(2);
    // Adds a parent and a child behind it to the given root and returns both, so the same change
    // can be applied to the batched and the unbatched pair.
    auto tree = [quadrants](CCNode* root) {
        CCSprite* parent = CCSprite::createWithTexture(quadrants, CCRect(0, 0, 2, 4));
        CCSprite* child = CCSprite::createWithTexture(quadrants, CCRect(2, 0, 2, 2));
        parent->setPosition(CCPoint(20, 24));
        parent->setScale(4);
        child->setPosition(CCPoint(3, 1));
        parent->addChild(child, -1);
        root->addChild(parent);
        return std::make_pair(parent, child);
    };
    // Touches size, offset, flip, rect and opacity together, so that state held for the batch on
    // either sprite would be noticed if it were not carried over on leaving.
    auto change = [quadrants](CCSprite* parent, CCSprite* child) {
        parent->setDisplayFrame(
            CCSpriteFrame::createWithTexture(quadrants, CCRect(2, 2, 2, 2), false, CCPoint(1, 0), CCSize(4, 2)));
        parent->setFlipX(true);
        child->setTextureRect(CCRect(0, 0, 4, 2));
        child->setOpacity(128);
    };
    CCNode* alone = CCNode::create();
    const auto a = tree(alone);
    // Painted once before the change, as the batched tree is, so both pairs go through the same
    // order of frames and changes.
    renderFrame(alone);
    change(a.first, a.second);
    const Frame want = renderFrame(alone);

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(quadrants);
    const auto b = tree(batch);
    renderFrame(batch);
    change(b.first, b.second);
    // Painted again after the change, so the new state has been through the atlas before the
    // sprites leave the batch node.
    renderFrame(batch);
    // Keeps the parent alive between leaving the batch node and joining the plain root; the child
    // stays attached to it throughout.
    b.first->retain();
    batch->removeChild(b.first, false);
    CCNode* root = CCNode::create();
    root->addChild(b.first);
    b.first->release();
    // Taking out the parent must detach its whole subtree. A child still tied to the batch node
    // would go on updating the atlas instead of drawing itself.
    EXPECT_EQ(b.first->getBatchNode(), nullptr);
    EXPECT_EQ(b.second->getBatchNode(), nullptr);
    const Frame got = renderFrame(root);
    int differing = 0, lit = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        if (std::abs(want.pixels[i] - got.pixels[i]) > 1) ++differing;
        // Every fourth byte is a pixel's alpha, so this counts pixels the reference frame really
        // painted. Requiring more than 20 of them keeps two blank frames from passing as equal.
        if (i % 4 == 3 && want.pixels[i] != 0) ++lit;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 20);
}
