// SpriteFrameCacheTest.cpp: sprite sheets of every format, texture paths, aliases,
// the rules of loading once and of removal, and sheets that arrive broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "FramesTestSupport.h"
#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CommaLocale.h"
#include "support/LogLines.h"
#include "support/PlistNumberCases.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace frames_test;

namespace {

// Writes property-list sprite sheets and images for each case, loads them through the shared
// CCSpriteFrameCache, and checks the frames, the removals and the log lines that come out. frame2
// and sheet2 build format 2 sheets, sheet builds one of a chosen format, and expectFrame compares
// a loaded frame value by value. The cache is one shared object that remembers both its frames and
// the names of the sheets it has loaded, so a loop that loads one sheet per case either clears it
// first or gives each case its own file and frame names. Image and sheet must be on disk before a
// load that is meant to succeed, and stdout is captured just around the loads whose log lines are
// checked.
CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }

// Offset and source size are the same for every frame built here, so callers vary just the name,
// the rectangle and the turn. The rotated flag is written as a plist boolean in both cases, not
// left out when it is false.
std::string frame2(const std::string& name, const std::string& rect, bool rotated = false) {
    return dict(name, entry("frame", rect) + entry("offset", "{1,-2}") +
                          entry("sourceSize", "{20,20}") +
                          "<key>rotated</key>" + (rotated ? "<true/>" : "<false/>"));
}

// An empty texture leaves textureFileName out of the metadata, and the cache then takes the image
// from the sheet's own name: hero.plist looks for hero.png.
std::string sheet2(const std::string& frames, const std::string& texture = "") {
    std::string metadata = "<key>format</key><integer>2</integer>";
    if (!texture.empty()) metadata += entry("textureFileName", texture);
    return plist(dict("frames", frames) + dict("metadata", metadata));
}

// Compares pixel values, so the content scale factor plays no part. The ASSERT returns from this
// helper alone: a null frame is reported and not dereferenced here, but the calling test goes on
// and has to check for null itself before it uses the frame.
void expectFrame(CCSpriteFrame* frame, const CCRect& rect, bool rotated, const CCPoint& offset,
                 const CCSize& original) {
    ASSERT_NE(frame, nullptr);
    // equals gives just a yes or no, so the rectangle that was read is printed with a failure.
    EXPECT_TRUE(frame->getRectInPixels().equals(rect))
        << frame->getRectInPixels().origin.x << "," << frame->getRectInPixels().origin.y << ","
        << frame->getRectInPixels().size.width << "," << frame->getRectInPixels().size.height;
    EXPECT_EQ(frame->isRotated(), rotated);
    EXPECT_TRUE(frame->getOffsetInPixels().equals(offset));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(original));
}

}  // namespace

// Each format spells its keys differently, so a case carries the raw text of its metadata and of
// one frame, while the expected result has the same shape for all of them.
TEST_F(FramesTest, EachSheetFormatGivesItsFrames) {
    struct Case {
        const char* name;
        std::string metadata;  // empty: no metadata at all
        std::string frame;
        CCRect rect;
        bool rotated;
        CCPoint offset;
        CCSize original;
    };
    // The format 0 row also shows that the original size loses its sign, -40 being expected as 40,
    // and that such a frame is never turned. The two rows with equal text in formats 1 and 2
    // differ just in the turn. In the format 3 row the size has to come from spriteSize: 99
    // anywhere in the result would mean that textureRect's size was used.
    const Case cases[] = {
        {"format 0 without metadata", "",
         entry("x", "2") + entry("y", "4") + entry("width", "10") + entry("height", "12") +
             entry("offsetX", "1.5") + entry("offsetY", "-1") +
             entry("originalWidth", "-40") + entry("originalHeight", "30"),
         CCRect(2, 4, 10, 12), false, CCPoint(1.5f, -1), CCSize(40, 30)},
        {"format 1 ignores rotated", "<key>format</key><integer>1</integer>",
         entry("frame", "{{2,4},{10,12}}") + entry("offset", "{1,2}") +
             entry("sourceSize", "{14,16}") + "<key>rotated</key><true/>",
         CCRect(2, 4, 10, 12), false, CCPoint(1, 2), CCSize(14, 16)},
        {"format 2 rotated", "<key>format</key><integer>2</integer>",
         entry("frame", "{{2,4},{10,12}}") + entry("offset", "{1,2}") +
             entry("sourceSize", "{14,16}") + "<key>rotated</key><true/>",
         CCRect(2, 4, 10, 12), true, CCPoint(1, 2), CCSize(14, 16)},
        {"format 3 takes only the origin of textureRect", "<key>format</key><integer>3</integer>",
         entry("spriteSize", "{10,12}") + entry("spriteOffset", "{-1,3}") +
             entry("spriteSourceSize", "{14,16}") + entry("textureRect", "{{2,4},{99,99}}") +
             "<key>textureRotated</key><false/>",
         CCRect(2, 4, 10, 12), false, CCPoint(-1, 3), CCSize(14, 16)},
    };
    writeImage("hero.png", 64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = dict("frames", dict("f.png", c.frame));
        // A sheet with no metadata dictionary is read as format 0, so the first case must not
        // write even an empty one.
        if (!c.metadata.empty()) body += dict("metadata", c.metadata);
        writeText("hero.plist", plist(body));
        // Every round loads the same file name. Without this the second round would be passed over
        // as already loaded, and "f.png" would still be the frame of the round before.
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithFile("hero.plist");
        CCSpriteFrame* frame = cache()->spriteFrameByName("f.png");
        expectFrame(frame, c.rect, c.rotated, c.offset, c.original);
        if (frame != nullptr) {
            // Compared by pointer: the frame has to refer to that very texture object. No case
            // names a texture, so this also covers taking hero.png from hero.plist.
            EXPECT_EQ(frame->getTexture(), texture("hero.png"));
        }
    }
}

// Sheet tools write whole numbers as reals too: every number form gives its
// value; one no float holds is no finite number, and its frame is skipped.
TEST_F(FramesTest, SheetNumbersInEveryFormGiveTheirValue) {
    // Both loops walk this list in the same order, so keyOf(i) leads from a loaded frame back to
    // the number that was written for it.
    const std::vector<plist_numbers::Case>& cases = plist_numbers::cases();
    std::string frames;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& n = cases[i].element;
        // The rectangle is fixed and stays inside the 64x64 texture, ending at 2 + 40 = 42 and 3 +
        // 50 = 53. The number under test goes just into the offsets and the original width, which
        // are not held against the texture, so a large value cannot get the frame skipped for
        // lying outside.
        frames += dict(plist_numbers::keyOf(i),
                       "<key>x</key><real>2.0</real><key>y</key><integer>3</integer>"
                       "<key>width</key><real>40</real><key>height</key><real>50</real>"
                       "<key>offsetX</key>" + n + "<key>offsetY</key>" + n +
                       "<key>originalWidth</key>" + n + "<key>originalHeight</key><real>60</real>");
    }
    writeImage("numbers.png", 64, 64);
    // The format is written as a real too and still has to select format 0; otherwise the x, y,
    // width and height keys would not be read.
    writeText("numbers.plist", plist(dict("frames", frames) + dict("metadata", "<key>format</key><real>0</real>")));
    // One load covers all the numbers, so a number that no float holds must cost its own frame and
    // leave its neighbours in place.
    cache()->addSpriteFramesWithFile("numbers.plist");
    for (size_t i = 0; i < cases.size(); ++i) {
        const plist_numbers::Case& c = cases[i];
        SCOPED_TRACE(c.element);
        CCSpriteFrame* frame = cache()->spriteFrameByName(plist_numbers::keyOf(i).c_str());
        // The limit lies just under the largest float, about 3.4028e38. A double beyond that turns
        // infinite as a float, and a frame with an infinite value is skipped.
        if (c.value > 3.4e38) {
            EXPECT_EQ(frame, nullptr);
            continue;
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(CCRect(2, 3, 40, 50)));
        // Exact equality is meant: the value read must be the float nearest to the case's double,
        // without a further rounding step on the way.
        EXPECT_EQ(frame->getOffsetInPixels().x, static_cast<float>(c.value));
        EXPECT_EQ(frame->getOffsetInPixels().y, static_cast<float>(c.value));
        // The original size is read as a whole number, with a fraction cut off (12.5 becomes 12 in
        // a later test), so it can be compared just for the whole cases. fabs is there because the
        // sign is dropped.
        if (c.isInt) {
            EXPECT_EQ(frame->getOriginalSizeInPixels().width, std::fabs(static_cast<float>(c.whole)));
        }
        EXPECT_EQ(frame->getOriginalSizeInPixels().height, 60);
    }
}

TEST_F(FramesTest, TextureComesFromMetadataOrFromTheSheetName) {
    struct Case {
        const char* plist;
        const char* metadataTexture;  // "" for none
        const char* image;            // where the texture must be found
    };
    // In the second row the named texture is looked for beside the sheet, in sheets/, and not in
    // the root. In the third the sheet has no extension, so .png is added to the whole name;
    // cutting at the last dot of the path would give packs.png instead.
    const Case cases[] = {
        {"hero.plist", "", "hero.png"},
        {"sheets/ui.plist", "ui_tex.png", "sheets/ui_tex.png"},
        // Only the last path component loses its extension.
        {"packs.v2/hero", "", "packs.v2/hero.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plist);
        writeImage(c.image, 32, 32);
        // The frame's name contains the sheet's path because the cache is not cleared in this
        // loop. Loading never replaces a frame, so with a shared name the later rounds would get
        // the first round's frame and compare the wrong texture.
        writeText(c.plist, sheet2(frame2(std::string(c.plist) + "#f", "{{0,0},{8,8}}"),
                                  c.metadataTexture));
        cache()->addSpriteFramesWithFile(c.plist);
        CCSpriteFrame* frame = cache()->spriteFrameByName((std::string(c.plist) + "#f").c_str());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), texture(c.image));
    }
}

TEST_F(FramesTest, ContentScaleFactorDividesPointValues) {
    // The factor is state of the shared director and is set before the sheet is loaded.
    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    writeImage("hero.png", 64, 64);
    writeText("hero.plist", sheet2(frame2("f", "{{0,0},{64,32}}")));
    cache()->addSpriteFramesWithFile("hero.plist");
    CCSpriteFrame* frame = cache()->spriteFrameByName("f");
    ASSERT_NE(frame, nullptr);
    // With a factor of 2, the 64x32 pixels of the sheet are 32x16 points. The pixel rectangle
    // below keeps the sheet's own numbers.
    EXPECT_TRUE(frame->getRect().equals(CCRect(0, 0, 32, 16)));
    EXPECT_TRUE(frame->getRectInPixels().equals(CCRect(0, 0, 64, 32)));
}

// The same file is rewritten between the steps, and each version holds a frame name that the one
// before lacked. Whether that name is found tells whether the file was read again.
TEST_F(FramesTest, ASheetIsReadOnceAndLoadingNeverReplacesFrames) {
    writeImage("hero.png", 64, 64);
    writeText("hero.plist", sheet2(frame2("a", "{{0,0},{8,8}}")));
    cache()->addSpriteFramesWithFile("hero.plist");
    // Held without a retain, so the pointer is good just as long as the cache keeps the frame. No
    // step up to its last use below removes "a".
    CCSpriteFrame* a = cache()->spriteFrameByName("a");
    ASSERT_NE(a, nullptr);

    // The file changes; the one-argument form does not look at it again.
    writeText("hero.plist", sheet2(frame2("a", "{{8,8},{4,4}}") + frame2("b", "{{0,0},{2,2}}")));
    cache()->addSpriteFramesWithFile("hero.plist");
    // "b" is in the new text alone, so its absence shows that the file was not opened a second
    // time.
    EXPECT_EQ(cache()->spriteFrameByName("b"), nullptr);

    // The texture forms read the file each time, but "a" stays the frame it was.
    cache()->addSpriteFramesWithFile("hero.plist", "hero.png");
    // The new text has both names: "b" is unknown and gets added, while "a" is already there and
    // its new rectangle {{8,8},{4,4}} is passed over.
    EXPECT_NE(cache()->spriteFrameByName("b"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("a"), a);
    // The pointer check alone would miss an old frame object that had been given the new rectangle
    // in place.
    EXPECT_TRUE(a->getRectInPixels().equals(CCRect(0, 0, 8, 8)));

    // Removing any frame forgets every loaded sheet.
    writeText("hero.plist", sheet2(frame2("c", "{{0,0},{2,2}}")));
    cache()->removeSpriteFrameByName("b");
    cache()->addSpriteFramesWithFile("hero.plist");
    // Removing "b" touched neither "a" nor "c", yet the whole sheet is read again: the record of
    // loaded sheets is cleared as one, not sheet by sheet.
    EXPECT_NE(cache()->spriteFrameByName("c"), nullptr);

    // A texture that does not load: nothing is added.
    writeText("other.plist", sheet2(frame2("o", "{{0,0},{2,2}}")));
    cache()->addSpriteFramesWithFile("other.plist", "missing.png");
    // The cast picks the overload that takes a texture. A bare nullptr would fit both that one and
    // the one taking a file name, and the call would not compile.
    cache()->addSpriteFramesWithFile("other.plist", static_cast<CCTexture2D*>(nullptr));
    EXPECT_EQ(cache()->spriteFrameByName("o"), nullptr);
}

TEST_F(FramesTest, AliasesReachTheirFrameUntilItIsRemoved) {
    writeImage("hero.png", 64, 64);
    // The aliases are written as a key of a format 3 frame, so the other keys have to be the
    // sprite and texture ones of that format too.
    const std::string frame =
        entry("spriteSize", "{4,4}") + entry("spriteOffset", "{0,0}") +
        entry("spriteSourceSize", "{4,4}") + entry("textureRect", "{{0,0},{4,4}}") +
        array("aliases", "<string>first</string><string>second</string>");
    writeText("hero.plist", plist(dict("frames", dict("real", frame)) +
                                  dict("metadata", "<key>format</key><integer>3</integer>")));
    cache()->addSpriteFramesWithFile("hero.plist");
    CCSpriteFrame* real = cache()->spriteFrameByName("real");
    ASSERT_NE(real, nullptr);
    // An alias leads to the same frame object and not to a copy, which is why the pointers are
    // compared.
    EXPECT_EQ(cache()->spriteFrameByName("first"), real);
    EXPECT_EQ(cache()->spriteFrameByName("second"), real);

    // Goes through the alias on purpose: making a sprite has to resolve aliases in the same way as
    // asking the cache does.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("second");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(real));

    // Removing through an alias removes the frame and that alias; the other
    // alias is left behind and resolves to nothing.
    cache()->removeSpriteFrameByName("first");
    EXPECT_EQ(cache()->spriteFrameByName("real"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("first"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("second"), nullptr);
    // A name that leads to no frame, and a null name, give a null sprite and not an empty one, so
    // callers have to check the result.
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("second"), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrameName(nullptr), nullptr);
    // Made with new, so the test owns its one reference. A failed init returns false and leaves
    // the object to its owner, hence the release that follows.
    CCSprite* unnamed = new CCSprite();
    EXPECT_FALSE(unnamed->initWithSpriteFrameName("nothing"));
    unnamed->release();
}

// Runs three kinds of removal one after the other. Each stage depends on the one before it having
// made the sheets loadable again, so the order of the steps matters.
TEST_F(FramesTest, RemovalByUseByFileAndByTexture) {
    writeImage("hero.png", 64, 64);
    writeImage("other.png", 16, 16);
    // The three frames differ in who has hold of them later on: the test retains "kept", a sprite
    // displays "shown", and nothing refers to "idle".
    writeText("hero.plist", sheet2(frame2("kept", "{{0,0},{8,8}}") +
                                   frame2("shown", "{{8,0},{8,8}}") +
                                   frame2("idle", "{{16,0},{8,8}}")));
    writeText("other.plist", sheet2(frame2("o1", "{{0,0},{8,8}}") + frame2("o2", "{{8,8},{8,8}}")));
    cache()->addSpriteFramesWithFile("hero.plist");
    cache()->addSpriteFramesWithFile("other.plist");

    CCSpriteFrame* kept = cache()->spriteFrameByName("kept");
    // This extra reference is what counts as use. removeUnusedSpriteFrames drops the frames that
    // nobody but the cache holds, so "kept" survives while "shown" goes, although a sprite is
    // displaying it.
    kept->retain();
    // A sprite shows a frame without holding it.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("shown");
    ASSERT_NE(sprite, nullptr);

    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(cache()->spriteFrameByName("kept"), kept);
    EXPECT_EQ(cache()->spriteFrameByName("shown"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("idle"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("o1"), nullptr);
    // Balances the retain above. The cache still has its own reference, so the frame stays loaded.
    kept->release();

    // Something was removed, so the sheets load again.
    cache()->addSpriteFramesWithFile("other.plist");
    // "kept" is still in the cache at this point, so this load has to add the missing frames
    // around it without replacing it.
    cache()->addSpriteFramesWithFile("hero.plist");
    EXPECT_NE(cache()->spriteFrameByName("idle"), nullptr);
    EXPECT_NE(cache()->spriteFrameByName("o1"), nullptr);

    cache()->removeSpriteFramesFromTexture(texture("other.png"));
    EXPECT_EQ(cache()->spriteFrameByName("o1"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("o2"), nullptr);
    // This frame lies on hero.png, so removing the frames of other.png must leave it alone.
    EXPECT_NE(cache()->spriteFrameByName("idle"), nullptr);

    cache()->removeSpriteFramesFromFile("hero.plist");
    EXPECT_EQ(cache()->spriteFrameByName("idle"), nullptr);
    // The file was forgotten, so it loads again.
    cache()->addSpriteFramesWithFile("hero.plist");
    EXPECT_NE(cache()->spriteFrameByName("idle"), nullptr);

    // A sheet that does not exist and a null name have nothing to remove; both calls just have to
    // return.
    cache()->removeSpriteFramesFromFile("missing.plist");
    cache()->removeSpriteFrameByName(nullptr);
    cache()->removeSpriteFrames();
    EXPECT_EQ(cache()->spriteFrameByName("idle"), nullptr);
}

// A level that ends drops the frames of its sheet by their texture and the
// texture with them; when the level comes back, its sheet loads again. Before,
// the sheet's name stayed recorded as loaded, the load did nothing, and every
// sprite of those frames came out null for the rest of the session.
TEST_F(FramesTest, ASheetWhoseFramesWentWithTheirTextureLoadsAgain) {
    writeImage("level.png", 32, 32);
    writeText("level.plist", sheet2(frame2("run", "{{0,0},{8,8}}") + frame2("jump", "{{8,0},{8,8}}")));
    // Several visits are made so that unloading followed by loading is shown to work repeatedly,
    // and not just the first time round.
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        cache()->addSpriteFramesWithFile("level.plist");
        CCSpriteFrame* run = cache()->spriteFrameByName("run");
        ASSERT_NE(run, nullptr) << "the sheet did not load again";
        ASSERT_NE(cache()->spriteFrameByName("jump"), nullptr);
        CCSprite* sprite = CCSprite::createWithSpriteFrameName("jump");
        ASSERT_NE(sprite, nullptr);
        // Both frames come from one sheet and so share one texture, which is why a single removal
        // by texture further down takes both away.
        EXPECT_EQ(sprite->getTexture(), run->getTexture());

        // Fetched while the frame is still there: "run" is held by the cache alone, and its
        // pointer must not be used once the frames are removed. The local name also hides the
        // texture() helper for the rest of this loop body.
        CCTexture2D* texture = run->getTexture();
        cache()->removeSpriteFramesFromTexture(texture);
        // The frames go first and the texture after them. The next visit therefore has to load the
        // image again as well as the sheet.
        CCTextureCache::sharedTextureCache()->removeTexture(texture);
        EXPECT_EQ(cache()->spriteFrameByName("run"), nullptr);
        EXPECT_EQ(cache()->spriteFrameByName("jump"), nullptr);
    }
}

// Sheets come with hot updates: whatever is wrong with one, loading logs it and
// adds only the frames that are sound; a sheet that is not usable as a whole
// adds nothing and is not recorded, so a repaired file loads later.
TEST_F(FramesTest, BrokenSheetsAreRefusedWithALogLine) {
    // Put beside most of the broken entries, so that a row shows whether one bad frame costs just
    // itself or the whole sheet.
    const std::string good = frame2("good", "{{0,0},{8,8}}");
    struct Case {
        const char* name;
        std::string text;  // the sheet; empty: no file at all
        bool goodLoads;    // "good" is in the cache afterwards
        bool bad;          // "bad" is in the cache afterwards
    };
    // The image is 64x64. {{60,0},{8,8}} ends at x 68 and is refused. A turned frame takes up its
    // height across and its width down: {{0,40},{30,8}} turned covers 8 by 30 pixels and ends at y
    // 70, so it is refused, while {{56,0},{30,8}} turned ends at x 64 and y 30 and just fits,
    // though unturned it would reach x 86. 1e50 is beyond a float and is read as infinite.
    const Case cases[] = {
        {"no file", "", false, false},
        {"not a property list", "{ this is not xml", false, false},
        {"frames is a string", plist(entry("frames", "nope")), false, false},
        {"no frames", plist(dict("metadata", "<key>format</key><integer>2</integer>")), false,
         false},
        {"metadata is an array", plist(dict("frames", good) + array("metadata", "")), false,
         false},
        {"unknown format",
         plist(dict("frames", good) + dict("metadata", "<key>format</key><integer>7</integer>")),
         false, false},
        {"negative format",
         plist(dict("frames", good) + dict("metadata", "<key>format</key><integer>-1</integer>")),
         false, false},
        {"missing texture", sheet2(good, "absent.png"), false, false},
        {"frame is a string", sheet2(good + entry("bad", "{{0,0},{8,8}}")), true, false},
        {"frame is an array", sheet2(good + array("bad", "<string>x</string>")), true, false},
        {"rect not finite", sheet2(good + frame2("bad", "{{nan,0},{8,8}}")), true, false},
        {"rect infinite", sheet2(good + frame2("bad", "{{0,0},{1e50,8}}")), true, false},
        {"negative width", sheet2(good + frame2("bad", "{{8,8},{-4,8}}")), true, false},
        {"outside the texture", sheet2(good + frame2("bad", "{{60,0},{8,8}}")), true, false},
        {"turned outside the texture", sheet2(good + frame2("bad", "{{0,40},{30,8}}", true)), true,
         false},
        {"turned inside the texture", sheet2(good + frame2("bad", "{{56,0},{30,8}}", true)), true,
         true},
        {"missing keys read as zero", sheet2(good + dict("bad", "")), true, true},
        {"aliases not an array",
         plist(dict("frames",
                    dict("good", entry("spriteSize", "{4,4}") + entry("textureRect", "{{0,0},{4,4}}") +
                                     entry("aliases", "bad"))) +
               dict("metadata", "<key>format</key><integer>3</integer>")),
         true, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sheet of its own: a sheet's line is said once, and several of
        // these are refused with the same words.
        const std::string name = "broken" + std::to_string(row++);
        const std::string sheetName = name + ".plist";
        writeImage(name + ".png", 64, 64);
        // Otherwise "good" from an earlier row would still be there and hide a sheet that failed
        // to load.
        cache()->removeSpriteFrames();
        if (!c.text.empty()) writeText(sheetName, c.text);
        // Capturing starts right before the load, so the log holds what this one sheet caused and
        // nothing from writing the files.
        testing::internal::CaptureStdout();
        cache()->addSpriteFramesWithFile(sheetName.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cache()->spriteFrameByName("good") != nullptr, c.goodLoads);
        EXPECT_EQ(cache()->spriteFrameByName("bad") != nullptr, c.bad);
        // A line is demanded wherever one of the two frames is missing afterwards. Rows in which
        // both load are left open here: one of them, with its missing keys, may well log
        // something.
        if (!c.goodLoads || !c.bad) {
            EXPECT_NE(log.find("CCSpriteFrameCache"), std::string::npos) << log;
        }

        // The repaired sheet loads: a refused one was not recorded as loaded.
        if (!c.goodLoads) {
            // Same file name as the refused sheet: if the failed attempt had been recorded, this
            // load would do nothing.
            writeText(sheetName, sheet2(good));
            cache()->addSpriteFramesWithFile(sheetName.c_str());
            EXPECT_NE(cache()->spriteFrameByName("good"), nullptr);
        }
    }
    // Null names from scripts.
    cache()->addSpriteFramesWithFile(nullptr);
    // These calls pass by returning. Each puts the null in another place: the sheet's name, the
    // texture's name, the frame, and the name that is asked for.
    cache()->addSpriteFramesWithFile(nullptr, "hero.png");
    cache()->addSpriteFramesWithFile("hero.plist", static_cast<const char*>(nullptr));
    cache()->addSpriteFrame(nullptr, "x");
    EXPECT_EQ(cache()->spriteFrameByName(nullptr), nullptr);
    cache()->removeSpriteFramesFromFile(nullptr);
}

namespace {

// The format is a long long so that a sheet can hold numbers an int cannot, such as 4294967296.
// The texture is named in the metadata, so sheets with different file names can all use the one
// sheet.png.
std::string sheet(const std::string& frames, long long format) {
    return plist(dict("frames", frames) +
                 dict("metadata", "<key>format</key><integer>" + std::to_string(format) +
                                      "</integer>" + entry("textureFileName", "sheet.png")));
}

}  // namespace

// Each mistake of a sheet gets a line naming the sheet and the frame and key.
// A frame with a value missing or not of its form still loads, with 0 where
// the value was wrong; a sheet that cannot be read, or whose structure is
// wrong, loads nothing.
TEST_F(FramesTest, EachMistakeOfASheetGetsALineNamingTheFrameAndKey) {
    writeImage("sheet.png", 64, 64);
    // A frame with this key alone lacks both its rectangle and its source size, and the line about
    // it has to name the two together.
    const std::string offset = entry("offset", "{0,0}");
    struct Case {
        const char* what;
        std::string text;
        std::string line;  // after "Engine: CCSpriteFrameCache: FILE: "
        bool loads;        // frame "a" is in the cache afterwards
    };
    // Two kinds of mistake are told apart. A value that is missing or badly written is replaced,
    // mostly by zero, and the frame loads, since an empty rectangle at the origin lies inside any
    // texture. A value that is well formed but cannot be used, being infinite, negative in size or
    // outside the 64x64 pixels, gets the frame skipped. 4294967296 is 2 to the power 32: its low
    // 32 bits are all zero, so cut down to an int it would pass as format 0.
    const Case cases[] = {
        {"keys a frame needs", sheet(dict("a", offset), 2), "frame \"a\": no \"frame\", \"sourceSize\"; read as 0",
         true},
        {"a rectangle not of its form", sheet(dict("a", entry("frame", "0,0,8,8") + entry("sourceSize", "{8,8}")), 2),
         "frame \"a\": \"frame\" is \"0,0,8,8\", not of the form {{x,y},{w,h}}; read as {{0,0},{0,0}}", true},
        {"a point not of its form",
         sheet(dict("a", entry("frame", "{{0,0},{8,8}}") + entry("offset", "{1;2}") + entry("sourceSize", "{8,8}")), 2),
         "frame \"a\": \"offset\" is \"{1;2}\", not of the form {x,y}; read as {0,0}", true},
        {"a size that is a dictionary",
         sheet(dict("a", entry("frame", "{{0,0},{8,8}}") + dict("sourceSize", entry("w", "8"))), 1),
         "frame \"a\": \"sourceSize\" is a dictionary, wanted a size such as {32,32}; read as 0", true},
        {"a turn that is a word",
         sheet(dict("a", entry("frame", "{{0,0},{8,8}}") + entry("sourceSize", "{8,8}") + entry("rotated", "yes")), 2),
         "frame \"a\": \"rotated\" is \"yes\", not true or false; read as true", true},
        {"a number that is a word",
         sheet(dict("a", entry("x", "ten") + entry("y", "0") + entry("width", "8") + entry("height", "8") +
                             entry("originalWidth", "8") + entry("originalHeight", "8")),
               0),
         "frame \"a\": \"x\" is \"ten\", not a number; read as 0", true},
        {"a size that is not whole",
         sheet(dict("a", entry("x", "0") + entry("y", "0") + entry("width", "8") + entry("height", "8") +
                             entry("originalWidth", "12.5") + entry("originalHeight", "8")),
               0),
         "frame \"a\": \"originalWidth\" is \"12.5\", not a whole number; read as 12", true},
        {"format 3 keys missing",
         sheet(dict("a", entry("spriteSize", "{8,8}") + entry("spriteSourceSize", "{8,8}")), 3),
         "frame \"a\": no \"textureRect\"; read as 0", true},
        {"a frame outside the texture",
         sheet(dict("a", entry("frame", "{{60,0},{8,8}}") + entry("sourceSize", "{8,8}")), 2),
         "frame \"a\" skipped: a rectangle outside the texture: {{60,0},{8,8}} in its 64x64 pixels", false},
        {"a turned frame outside the texture",
         sheet(dict("a", entry("frame", "{{0,40},{30,8}}") + entry("sourceSize", "{8,8}") + entry("rotated", "true")),
               2),
         "frame \"a\" skipped: a rectangle outside the texture: {{0,40},{30,8}} turned in its 64x64 pixels", false},
        // Which value cannot be used, as read.
        {"a rectangle that is not finite",
         sheet(dict("a", entry("frame", "{{0,0},{1e50,8}}") + entry("sourceSize", "{8,8}")), 2),
         "frame \"a\" skipped: its rectangle {{0,0},{inf,8}} is not all finite numbers", false},
        {"an offset that is not finite",
         sheet(dict("a", entry("frame", "{{0,0},{8,8}}") + entry("offset", "{nan,2}") + entry("sourceSize", "{8,8}")),
               2),
         "frame \"a\" skipped: its offset {nan,2} is not all finite numbers", false},
        {"an original size that is not finite",
         sheet(dict("a", entry("frame", "{{0,0},{8,8}}") + entry("sourceSize", "{-1e40,8}")), 2),
         "frame \"a\" skipped: its original size {-inf,8} is not all finite numbers", false},
        {"a negative rectangle", sheet(dict("a", entry("frame", "{{8,8},{-4,8}}") + entry("sourceSize", "{8,8}")), 2),
         "frame \"a\" skipped: its rectangle {{8,8},{-4,8}} has a negative size", false},
        {"a frame that is no dictionary", sheet(entry("a", "{{0,0},{8,8}}"), 2),
         "frame \"a\" is not a dictionary; skipped", false},
        {"metadata without a format",
         plist(dict("frames", dict("a", entry("frame", "{{0,0},{8,8}}") + entry("sourceSize", "{8,8}"))) +
               dict("metadata", entry("textureFileName", "sheet.png"))),
         "\"metadata\" has no \"format\"; read as format 0", true},
        {"an unknown format", sheet(dict("a", offset), 7), "unknown sheet format 7 (0 to 3 are read); not read",
         false},
        {"a format past an int", sheet(dict("a", offset), 99999999999LL),
         "unknown sheet format 99999999999 (0 to 3 are read); not read", false},
        {"a format that an int would wrap to 0", sheet(dict("a", offset), 4294967296LL),
         "unknown sheet format 4294967296 (0 to 3 are read); not read", false},
        {"no frames", plist(dict("metadata", entry("textureFileName", "sheet.png"))),
         "no \"frames\" dictionary; not read", false},
        {"an alias that is no name",
         sheet(dict("a", entry("spriteSize", "{8,8}") + entry("spriteSourceSize", "{8,8}") +
                             entry("textureRect", "{{0,0},{8,8}}") + array("aliases", "<dict/>")),
               3),
         "an alias of \"a\" is not a name", true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row has a file name of its own, so the expected line cannot be matched or held
        // back by one from another row.
        const std::string name = "s" + std::to_string(row++) + ".plist";
        cache()->removeSpriteFrames();
        writeText(name, c.text);
        testing::internal::CaptureStdout();
        cache()->addSpriteFramesWithFile(name.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        // The count must be exactly 1, so a mistake reported twice fails just as one that is not
        // reported.
        EXPECT_EQ(linesOf(log, "Engine: CCSpriteFrameCache: " + name + ": " + c.line), 1) << log;
        EXPECT_EQ(cache()->spriteFrameByName("a") != nullptr, c.loads);
    }

    // A sheet that is not XML, and one whose texture is not there: named once
    // however often a scene asks for them (neither is recorded as loaded).
    writeText("unparsable.plist", "<plist><dict><key>frames</key><dict></plist>");
    // The frames dictionary is there but empty, so the texture is the one thing wrong with this
    // sheet.
    writeText("textureless.plist", plist(dict("frames", "") + dict("metadata", entry("textureFileName", "gone.png"))));
    testing::internal::CaptureStdout();
    // The variable counts game frames, not sprite frames: it stands for a scene that asks for both
    // sheets again every time it draws.
    for (int frame = 0; frame < 3; ++frame) {
        cache()->addSpriteFramesWithFile("unparsable.plist");
        cache()->addSpriteFramesWithFile("textureless.plist");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    // Each broken sheet gives two lines, one from the layer that failed, CCFileUtils or
    // CCTextureCache, and one from the frame cache that names the sheet. CCFileUtils quotes the
    // full path, while the frame cache quotes the name it was asked for.
    EXPECT_EQ(linesOf(log, "Engine: CCFileUtils: " + fullPath("unparsable.plist") +
                               ": the XML does not parse (line 1: XML_ERROR_MISMATCHED_ELEMENT); not read"),
              1)
        << log;
    EXPECT_EQ(linesOf(log, "Engine: CCSpriteFrameCache: cannot read sprite sheet unparsable.plist"), 1) << log;
    EXPECT_EQ(linesOf(log, "Engine: CCSpriteFrameCache: cannot load texture gone.png of sprite sheet "
                           "textureless.plist"),
              1)
        << log;
    EXPECT_EQ(linesOf(log, "Engine: CCTextureCache: cannot load gone.png (not found)"), 1) << log;
    // Counts all line ends, so an extra line of any wording fails too: six loads, four lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale):
// the lines about a sheet quote its numbers with the point the sheet has.
TEST_F(FramesTest, SheetLinesKeepTheirPointUnderACommaLocale) {
    writeImage("sheet.png", 64, 64);
    struct Case {
        const char* what;
        std::string frame;  // the keys of frame "a"
        long long format;
        std::string line;   // after "Engine: CCSpriteFrameCache: FILE: "
    };
    // Fractions are needed here, because whole numbers look alike in both locales. Printed with a
    // decimal comma, 8.5 would become 8,5 and could not be told from two coordinates. The second
    // row covers reading as well: a parser that follows the locale would stop at the point in
    // "2.5px" and give 2.
    const Case cases[] = {
        {"a negative rectangle", entry("frame", "{{8.5,8},{-4.5,8}}") + entry("sourceSize", "{8,8}"), 2,
         "frame \"a\" skipped: its rectangle {{8.5,8},{-4.5,8}} has a negative size"},
        {"a number with a tail",
         entry("x", "2.5px") + entry("y", "0") + entry("width", "8") + entry("height", "8") +
             entry("originalWidth", "8") + entry("originalHeight", "8"),
         0, "frame \"a\": \"x\" is \"2.5px\", not a number; read as 2.5"},
    };
    // The process id keeps test runs going on at the same time out of each other's directory. The
    // object is made before the loads and stays alive until the test ends.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-frames-" + std::to_string(getpid())));
    // A system on which no such locale can be set is no failure of the cache, so the test is
    // skipped and gives the reason.
    if (!comma.set) GTEST_SKIP() << comma.why;
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "comma" + std::to_string(row++) + ".plist";
        cache()->removeSpriteFrames();
        writeText(name, sheet(dict("a", c.frame), c.format));
        testing::internal::CaptureStdout();
        cache()->addSpriteFramesWithFile(name.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(linesOf(log, "Engine: CCSpriteFrameCache: " + name + ": " + c.line), 1) << log;
    }
}
