// AnimationDataTest.cpp: reading frame-animation files: records of 29 and 1
// bytes, resources by kind, images and their sprite frames, and files that
// arrive short, truncated or inconsistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationData.h"
#include "base/CCArray.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/LogLines.h"
#include "textures/CCTexture2D.h"

using namespace anim_test;

namespace {

// Builds animation files byte by byte with AnimationFile, loads them through AnimationData or
// Animation, and checks what was parsed, which sprite frames were registered and which lines were
// logged. exampleFile and richFile are the sound starting points; the tests of faulty input alter
// a copy, cut its bytes short or spell out raw bytes. Sprite frames live in a cache shared by the
// whole process, which this lookup reads, so a frame found there may come from an earlier load in
// the same test. The log tests capture standard output around the calls and compare whole lines.
CCSpriteFrame* cachedFrame(const char* name) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
}

// header 24, 0, 2, 1, 1, 1; resource a.png; image a.png at (0.5, 0.5); one
// layer of a full record and a hidden one.
AnimationFile exampleFile() {
    // Its size is fixed and other tests count on the offsets: header at 0, resource at 6, image at
    // 13, full record at 28, hidden record at 57, end at 58.
    AnimationFile f;
    f.fps = 24;
    f.resources = {"a.png"};
    f.images = {{"a.png", 0.5f, 0.5f}};
    Record first = at(0, 10, 20);
    first.scaleX = 1;
    first.scaleY = 1;
    f.layers = {{first, hidden()}};
    return f;
}

// Several layers, names of every kind, records of both sizes.
AnimationFile richFile() {
    AnimationFile f;
    f.fps = 12;
    f.playLimit = 3;
    f.resources = {"", "pics/b.png", "hit.wav", "notes.txt"};
    f.images = {{"b.png", 0, 1}, {"", 0.25f, 0.75f}};
    // Image index 254 is the keep mark, but such a record is still written at full size, with
    // values unlike the defaults so that a reader skipping them is noticed.
    Record keep = at(254, 1, 2);
    keep.rotationX = 30;
    keep.opacity = 7;
    // Each layer mixes 1-byte and 29-byte records in another order, so a reader that steps by the
    // wrong size loses its place. The last record is a hidden one, which means that even cutting
    // off a single byte removes a whole record.
    f.layers = {{at(0, 1, 1), hidden(), keep}, {hidden(), hidden(), at(1, 5, 6)}, {keep, at(0, 0, 0), hidden()}};
    return f;
}

}  // namespace

TEST_F(AnimationTest, TheExampleFileGivesTwoFramesOfOneLayer) {
    writeImage("a.png", 8, 4, ccc4(255, 0, 0, 255));
    const std::vector<unsigned char> bytes = exampleFile().bytes();
    // The terms are the header, the resource (2 length bytes and 5 characters), the image (the
    // same 7 and two 4-byte anchors) and the two records.
    EXPECT_EQ(bytes.size(), 6u + 7u + 15u + 29u + 1u) << "a 29-byte record and a 1-byte one";
    writeBytes("ex.anim", bytes);

    AnimationData* data = AnimationData::initWithFile("ex.anim");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getFps(), 24);
    EXPECT_EQ(data->getPlayCountLimit(), 0);
    EXPECT_EQ(data->getFrameCount(), 2);
    EXPECT_EQ(data->getResourceCount(), 1);
    EXPECT_EQ(data->getImageCount(), 1);
    EXPECT_EQ(data->getLayerCount(), 1);
    EXPECT_EQ(data->getResourceKind(), AnimationData::kResourceImage);
    EXPECT_EQ(data->getFrameName(), "a.png");
    EXPECT_EQ(data->getResourcePath(), "a.png");
    EXPECT_EQ(data->getSound(), "");

    ASSERT_EQ(data->getImages()->count(), 1u);
    EXPECT_EQ(data->imageAt(0)->name, "a.png");
    EXPECT_FLOAT_EQ(data->imageAt(0)->anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(data->imageAt(0)->anchor.y, 0.5f);
    // An index equal to the count is already out of range and gives null, as do the frame and
    // layer lookups further down.
    EXPECT_EQ(data->imageAt(1), nullptr);

    ASSERT_EQ(data->getLayers()->count(), 1u);
    const FrameData* first = data->frameAt(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->imageIndex, 0);
    EXPECT_FLOAT_EQ(first->position.x, 10);
    EXPECT_FLOAT_EQ(first->position.y, 20);
    EXPECT_FLOAT_EQ(first->scaleX, 1);
    EXPECT_FLOAT_EQ(first->scaleY, 1);
    EXPECT_EQ(first->opacity, 255);
    EXPECT_EQ(first->blue, 255);
    // A hidden record has no bytes for a transform or colour, so everything after the image index
    // reads as zero, even scale and opacity, and not as the 1 and 255 of a normal record.
    const FrameData* second = data->frameAt(0, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->imageIndex, 255);
    EXPECT_FLOAT_EQ(second->position.x, 0);
    EXPECT_FLOAT_EQ(second->scaleX, 0);
    EXPECT_EQ(second->opacity, 0);
    EXPECT_EQ(data->frameAt(0, 2), nullptr);
    EXPECT_EQ(data->frameAt(1, 0), nullptr);

    // The whole image is registered as one frame under the file-name part.
    CCSpriteFrame* frame = cachedFrame("a.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->getRect().size.width, 8);
    EXPECT_FLOAT_EQ(frame->getRect().size.height, 4);
}

TEST_F(AnimationTest, SeveralLayersWithRecordsOfBothSizesAndEveryResourceKind) {
    writeImage("pics/b.png", 4, 4, ccc4(0, 255, 0, 255));
    writeText("hit.wav", "not played");
    AnimationData* data = AnimationData::initWithFile(write("rich.anim", richFile()).c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getPlayCountLimit(), 3);
    // The empty name and notes.txt are of no use as resources, yet they count: the number is that
    // of the records in the file, not of the things loaded.
    EXPECT_EQ(data->getResourceCount(), 4) << "a zero-length record counts as a resource";
    EXPECT_EQ(data->getFrameName(), "b.png");
    EXPECT_EQ(data->getResourcePath(), "pics/b.png");
    EXPECT_EQ(data->getSound(), "hit.wav");
    EXPECT_NE(cachedFrame("b.png"), nullptr);
    EXPECT_EQ(data->imageAt(1)->name, "");
    EXPECT_FLOAT_EQ(data->imageAt(1)->anchor.y, 0.75f);

    ASSERT_EQ(data->getLayers()->count(), 3u);
    // A keep record still carries a whole transform and colour.
    const FrameData* keep = data->frameAt(0, 2);
    EXPECT_EQ(keep->imageIndex, 254);
    EXPECT_FLOAT_EQ(keep->position.y, 2);
    EXPECT_FLOAT_EQ(keep->rotationX, 30);
    EXPECT_EQ(keep->opacity, 7);
    EXPECT_EQ(data->frameAt(1, 2)->imageIndex, 1);
    EXPECT_FLOAT_EQ(data->frameAt(1, 2)->position.x, 5);
    EXPECT_EQ(data->frameAt(2, 2)->imageIndex, 255);
}

TEST_F(AnimationTest, ResourcesAreClassifiedByTheFirstExtensionFoundAnywhere) {
    writeImage("dir/a.png", 2, 2, ccc4(1, 2, 3, 255));
    writeImage("dir\\c.png", 3, 3, ccc4(1, 2, 3, 255));
    // The name ends in .plist, but .png comes first in it, so it must be loaded as an image and
    // gets image content here.
    writeImage("x.png.plist", 5, 5, ccc4(1, 2, 3, 255));
    writeImage("s.png", 32, 16, ccc4(1, 2, 3, 255));
    writeText("s1.plist", sheetPlist("s.png", {"one", "two"}, 16, 16));
    writeText("s2.plist", sheetPlist("s.png", {"three"}, 16, 16));

    struct Case {
        std::vector<std::string> resources;
        int kind;
        std::string frameName, resourcePath, sound, registered;
    };
    // The getters report the last image or sheet and the last sound of the list, while the frames
    // of each sheet are registered. That is why the row with two sheets appears twice: once to
    // look for a frame of s1.plist, once for one of s2.plist. In the sound rows, b.ogg.txt shows
    // that the extension need not be at the end.
    const Case cases[] = {
        {{"dir/a.png"}, AnimationData::kResourceImage, "a.png", "dir/a.png", "", "a.png"},
        {{"dir\\c.png"}, AnimationData::kResourceImage, "c.png", "dir\\c.png", "", "c.png"},
        {{"x.png.plist"}, AnimationData::kResourceImage, "x.png.plist", "x.png.plist", "", "x.png.plist"},
        {{"s1.plist", "s2.plist"}, AnimationData::kResourceSheet, "s2.plist", "s2.plist", "", "one"},
        {{"s1.plist", "s2.plist"}, AnimationData::kResourceSheet, "s2.plist", "s2.plist", "", "three"},
        {{"a.mp3", "b.ogg.txt", "c.wav"}, AnimationData::kResourceNone, "", "", "c.wav", ""},
        {{"music.ogg", "readme", ""}, AnimationData::kResourceNone, "", "", "music.ogg", ""},
        {{"dir/a.png", "tune.mp3"}, AnimationData::kResourceImage, "a.png", "dir/a.png", "tune.mp3", "a.png"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources[0]);
        AnimationFile f;
        f.resources = c.resources;
        // Every row gets a file name of its own, so that it cannot be answered with data loaded
        // for the row before.
        const std::string name = "case" + std::to_string(n++) + ".anim";
        AnimationData* data = AnimationData::initWithFile(write(name, f).c_str());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getResourceKind(), c.kind);
        EXPECT_EQ(data->getFrameName(), c.frameName);
        EXPECT_EQ(data->getResourcePath(), c.resourcePath);
        EXPECT_EQ(data->getSound(), c.sound);
        if (!c.registered.empty()) {
            EXPECT_NE(cachedFrame(c.registered.c_str()), nullptr);
        }
    }
}

TEST_F(AnimationTest, ReloadRegistersTheLastImageOrSheetAgain) {
    writeImage("a.png", 2, 2, ccc4(9, 9, 9, 255));
    writeImage("s.png", 32, 16, ccc4(1, 2, 3, 255));
    writeText("s.plist", sheetPlist("s.png", {"one", "two"}, 16, 16));
    AnimationFile image;
    image.resources = {"a.png"};
    AnimationFile sheet;
    sheet.resources = {"s.plist"};
    AnimationData* imageData = AnimationData::initWithFile(write("i.anim", image).c_str());
    AnimationData* sheetData = AnimationData::initWithFile(write("s.anim", sheet).c_str());
    ASSERT_NE(imageData, nullptr);
    ASSERT_NE(sheetData, nullptr);

    // Purging stands for a cache emptied while the animation data lives on. The check that follows
    // proves that the frames are really gone, without which the reloads would show nothing.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    ASSERT_EQ(cachedFrame("a.png"), nullptr);
    imageData->reloadSpriteFrames();
    EXPECT_NE(cachedFrame("a.png"), nullptr);
    // The image data brings back its own frame and nothing else; the sheet's frames return with
    // the reload of the sheet data.
    EXPECT_EQ(cachedFrame("two"), nullptr);
    sheetData->reloadSpriteFrames();
    EXPECT_NE(cachedFrame("two"), nullptr);

    // A missing image is logged and registers nothing, now or on reload.
    AnimationFile lost;
    lost.resources = {"gone.png"};
    AnimationData* lostData = AnimationData::initWithFile(write("lost.anim", lost).c_str());
    ASSERT_NE(lostData, nullptr);
    lostData->reloadSpriteFrames();
    EXPECT_EQ(cachedFrame("gone.png"), nullptr);
}

TEST_F(AnimationTest, FileNamePartAfterTheLastSlashOfEitherKind) {
    // Whichever slash comes last decides, so both mixed paths give "x". A path that ends in a
    // slash has an empty file name, and a null pointer counts as an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"x.anim", "x.anim"},   {"a/b/x.anim", "x.anim"}, {"a\\x.anim", "x.anim"}, {"a\\b/x", "x"},
        {"a/b\\x", "x"},        {"dir/", ""},             {"", ""},                {"/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(getFileName(c.first), c.second) << c.first;
    EXPECT_EQ(getFileName(nullptr), "");
}

// Every prefix of a valid file is refused, and nothing of it is loaded.
TEST_F(AnimationTest, EveryTruncationOfAValidFileIsRefused) {
    writeImage("pics/b.png", 4, 4, ccc4(0, 255, 0, 255));
    const std::vector<unsigned char> whole = richFile().bytes();
    // The size stops one short of the whole file, so each cut lacks at least the last byte.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        writeBytes("cut.anim", std::vector<unsigned char>(whole.begin(), whole.begin() + size));
        EXPECT_EQ(AnimationData::initWithFile("cut.anim"), nullptr);
    }
    // Since the resource names come early in the file, this holds only if loading waits until all
    // records have been read and accepted.
    EXPECT_EQ(cachedFrame("b.png"), nullptr) << "a refused file loads no resource";
    // The same name is used again on purpose: the refusals before it must not be remembered
    // against a file that is now whole.
    writeBytes("cut.anim", whole);
    EXPECT_NE(AnimationData::initWithFile("cut.anim"), nullptr);

    // Bytes past the last record are not the reader's business.
    std::vector<unsigned char> longer = whole;
    longer.insert(longer.end(), {1, 2, 3});
    writeBytes("long.anim", longer);
    EXPECT_NE(AnimationData::initWithFile("long.anim"), nullptr);
}

TEST_F(AnimationTest, HostileFilesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        AnimationFile file;
    };
    std::vector<Case> cases;
    // Each case gets a fresh example file with one thing changed, so that a refusal can be traced
    // to that change.
    const auto add = [&](const char* what, auto change) {
        AnimationFile f = exampleFile();
        change(f);
        cases.push_back({what, f});
    };
    add("more layers than records", [](AnimationFile& f) { f.layerCount = 255; });
    add("more frames than records", [](AnimationFile& f) { f.frameCount = 200; });
    add("more images than records", [](AnimationFile& f) { f.imageCount = 9; });
    // Nothing marks where a list ends, so the reader takes the image's name for resource 1 and
    // everything after it shifts. The record is then looked for at byte 30, where its 29 bytes
    // would end at 59 in a file of 58, and the file is refused.
    add("more resources than records", [](AnimationFile& f) { f.resourceCount = 2; });
    // The explicit length keeps the zero byte and what follows it; built from the plain literal,
    // the string would stop at "a.png" and be valid.
    add("a zero byte in a resource name", [](AnimationFile& f) { f.resources = {std::string("a.png\0x", 7)}; });
    add("a zero byte in an image name", [](AnimationFile& f) { f.images[0].name = std::string("a\0", 2); });
    add("a NaN anchor", [&](AnimationFile& f) { f.images[0].anchorX = nan; });
    add("an infinite position", [&](AnimationFile& f) { f.layers[0][0].y = -inf; });
    add("a NaN scale", [&](AnimationFile& f) { f.layers[0][0].scaleX = nan; });
    add("an infinite rotation", [&](AnimationFile& f) { f.layers[0][0].rotationY = inf; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AnimationData::initWithFile(write("bad.anim", c.file).c_str()), nullptr);
    }

    // A name length that claims more than the file holds.
    std::vector<unsigned char> bytes = {24, 0, 1, 1, 0, 0, 0xFF, 0xFF, 'a'};
    writeBytes("long-name.anim", bytes);
    EXPECT_EQ(AnimationData::initWithFile("long-name.anim"), nullptr);

    EXPECT_EQ(AnimationData::initWithFile("missing.anim"), nullptr);
    EXPECT_EQ(AnimationData::initWithFile(""), nullptr);
    EXPECT_EQ(AnimationData::initWithFile(nullptr), nullptr);
    // A folder exists under the name but has no content to read, so a check for existence alone
    // would let it through.
    std::filesystem::create_directories(path("folder.anim"));
    EXPECT_EQ(AnimationData::initWithFile("folder.anim"), nullptr);
}

TEST_F(AnimationTest, CountsUpToTheByteLimitRead) {
    // 255 layers of 255 frames, mostly 1-byte records, with 255 images.
    AnimationFile f;
    // The counts are single bytes, so 255 is the most a header can hold; a count or index kept in
    // a signed byte would go wrong here.
    f.fps = 255;
    for (int i = 0; i < 255; ++i) f.images.push_back({"i" + std::to_string(i), 0, 0});
    for (int layer = 0; layer < 255; ++layer) {
        std::vector<Record> records(255, hidden());
        // One full record per layer sits at the frame of the layer's own number, so its position
        // in the byte stream differs from layer to layer. The remainder by 254 keeps the image
        // index off 254 and 255, which mean keep and hidden: layer 200 uses image 200, layer 254
        // image 0.
        records[static_cast<std::size_t>(layer)] = at(static_cast<unsigned char>(layer % 254), layer, 0);
        f.layers.push_back(records);
    }
    AnimationData* data = AnimationData::initWithFile(write("big.anim", f).c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getLayerCount(), 255);
    EXPECT_EQ(data->getFrameCount(), 255);
    EXPECT_EQ(data->getImages()->count(), 255u);
    EXPECT_EQ(data->frameAt(200, 200)->imageIndex, 200);
    EXPECT_FLOAT_EQ(data->frameAt(200, 200)->position.x, 200);
    // This is the last record of the file, so it comes out right only if the sizes of all the
    // records before it were added up correctly.
    EXPECT_EQ(data->frameAt(254, 254)->imageIndex, 0);
}

namespace {

// Gives the four bytes of a float, lowest first, as the file stores them: 0.5 has the bits
// 3F000000 and becomes 00 00 00 3F.
std::vector<unsigned char> f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

}  // namespace

// Each mistake of an animation file gets a line naming the file, the record
// and its byte offset: counts that overrun the file refuse it, an image index
// past the list and bytes after the last record are read on.
TEST_F(AnimationTest, EachMistakeOfAnAnimationFileGetsALineWithItsOffset) {
    // The image has to exist, because the rows that load would otherwise log a second line about
    // it and fail the count of one.
    writeImage("a.png", 4, 4, ccc4(0, 255, 0, 255));
    // The header promises two images and the bytes hold one: 6 for the header, 3 for the name and
    // 8 for the anchors, so image 1 would begin at byte 17, the end of the file.
    std::vector<unsigned char> oneImage = {24, 0, 0, 0, 2, 0, 1, 0, 'a'};
    for (unsigned char b : f32(0.5f)) oneImage.push_back(b);
    for (unsigned char b : f32(0.5f)) oneImage.push_back(b);
    std::vector<unsigned char> trailing = exampleFile().bytes();
    trailing.insert(trailing.end(), {1, 2, 3});
    AnimationFile pastTheImages = exampleFile();
    // The example has one image, so index 5 names nothing. It differs from 254 and 255, which are
    // marks and not indexes.
    pastTheImages.layers[0][0].image = 5;
    AnimationFile unknownResource = exampleFile();
    // The resource count in the header follows the list and becomes 2, so the file stays
    // consistent and the extension is the one thing wrong with it.
    unknownResource.resources.push_back("a.jpg");
    AnimationFile notFinite = exampleFile();
    notFinite.layers[0][0].rotationX = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::string line;  // after "Engine: AnimationData: FILE"
        bool loads;
    };
    // The offsets follow from the layout. In the raw rows the records begin right after the 6-byte
    // header: a hidden one at byte 6 puts the next at 7, and a 254 at byte 6 needs 29 bytes where
    // 4 are left. In the rows based on the example, the first record is at 6 + 7 + 15 = 28 and the
    // data ends at 58.
    const Case cases[] = {
        {"the header cut short", {24, 0, 2}, " refused: the header is shorter than 6 bytes (the file is 3 bytes)",
         false},
        {"more resources than records", {24, 0, 0, 2, 0, 0, 1, 0, 'x'},
         " refused: resource 1 at byte 9 runs past the end of the file (the file is 9 bytes); the header counts "
         "2 resources",
         false},
        {"more images than records", oneImage,
         " refused: image 1 at byte 17 runs past the end of the file (the file is 17 bytes); the header counts "
         "2 images",
         false},
        {"more frames than records", {24, 0, 2, 0, 0, 1, 255},
         " refused: the record of layer 0 frame 1 at byte 7 is missing (the file is 7 bytes); the header counts "
         "1 layer of 2 frames",
         false},
        {"a record cut short", {24, 0, 1, 0, 0, 1, 254, 1, 2, 3},
         " refused: the record of layer 0 frame 0 at byte 6 is cut short (the file is 10 bytes)", false},
        {"a number that is not finite", notFinite.bytes(),
         " refused: the record of layer 0 frame 0 at byte 28 holds a number that is not finite", false},
        {"an image index past the list", pastTheImages.bytes(),
         ": the record of layer 0 frame 0 at byte 28 names image 5, but the file has 1 image; the layer is hidden "
         "there",
         true},
        {"bytes after the last record", trailing,
         ": 3 bytes after the last record, from byte 58, are ignored (do the header's counts match the file?)",
         true},
        {"a resource of no known kind", unknownResource.bytes(),
         ": resource 1 at byte 13 \"a.jpg\" is neither a .png image, a .plist sheet nor a sound; ignored", true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "a" + std::to_string(row++) + ".anim";
        writeBytes(name, c.bytes);
        testing::internal::CaptureStdout();
        AnimationData* data = AnimationData::initWithFile(name.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(data != nullptr, c.loads);
        EXPECT_EQ(linesOf(log, "Engine: AnimationData: " + name + c.line), 1) << log;
        // Counting the line breaks as well makes sure that the mistake brings no further line with
        // it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// A scene that makes its animation every frame from a faulty file (refused
// files are not cached, so they are read each time) says each line once.
TEST_F(AnimationTest, AnAnimationMadeEveryFrameSaysItsMistakesOnce) {
    writeImage("a.png", 4, 4, ccc4(0, 255, 0, 255));
    writeBytes("short.anim", {24, 0, 2});
    AnimationFile still = exampleFile();
    // The file is well formed, so AnimationData reads it; the zero frame rate is turned down by
    // Animation, whose name the expected line carries.
    still.fps = 0;
    write("still.anim", still);
    AnimationFile frameless = exampleFile();
    // Without resources no sprite frame is registered for the image, and no line about an image
    // that fails to load gets in the way.
    frameless.resources.clear();
    frameless.images[0].name = "nowhere.png";
    write("frameless.anim", frameless);
    CCNode* parent = CCNode::create();
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(Animation::create("short.anim", parent), nullptr);
        EXPECT_EQ(Animation::create("still.anim", parent), nullptr);
        EXPECT_EQ(Animation::create("absent.anim", parent), nullptr);
        Animation* animation = Animation::create("frameless.anim", parent);
        ASSERT_NE(animation, nullptr);
        // The animation is also updated once, so that whatever is logged on creating it or on
        // showing its first frame is captured.
        animation->update(0);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    for (const std::string line :
         {"AnimationData: short.anim refused: the header is shorter than 6 bytes (the file is 3 bytes)",
          "Animation: still.anim refused: its frame rate (byte 0) is 0", "AnimationData: absent.anim could not be read",
          "Animation: frameless.anim: no sprite frame named nowhere.png; layer 0 shows nothing"}) {
        EXPECT_EQ(linesOf(log, "Engine: " + line), 1) << line << "\nin:\n" << log;
    }
    // Four files over four rounds could give sixteen lines; one for each file is allowed.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
}

// The names an animation file holds (resources, images) and the names scripts
// play it by go into log lines: a control character in one (a line break, a
// carriage return, an escape) shows as '?', so that no name can end the line
// early or forge one of its own.
TEST_F(AnimationTest, NamesCannotBreakTheLogLinesTheyAppearIn) {
    writeImage("a.png", 4, 4, ccc4(0, 255, 0, 255));
    AnimationFile unknownKind = exampleFile();
    unknownKind.resources.push_back("x\nEngine: forged.jpg");
    AnimationFile unloadable = exampleFile();
    // Two control characters in a row must give two question marks: the replacement is one for
    // one, and a tab counts as a control character too.
    unloadable.resources = {"gone\x7f\t.png"};
    AnimationFile noFrame = exampleFile();
    noFrame.resources.clear();
    noFrame.images[0].name = "no\x1b[2Jframe";
    struct Case {
        const char* what;
        std::string file;
        AnimationFile content;
        std::string line;  // the one line expected, after "Engine: "
    };
    // The cases share the sprite-frame cache, and their order matters: the first loads a.png, so
    // its frame is there for the second, whose image has that name but whose own resource cannot
    // be loaded. An empty line marks the case that is cut short in the loop, where its expected
    // text is filled in.
    const Case cases[] = {
        {"a resource of no known kind", "kind.anim", unknownKind,
         "AnimationData: kind.anim: resource 1 at byte 13 \"x?Engine: forged.jpg\" is neither a .png image, a "
         ".plist sheet nor a sound; ignored"},
        {"an image resource that cannot be loaded", "gone.anim", unloadable,
         "AnimationData: gone.anim: image gone??.png could not be loaded"},
        {"an image that names no sprite frame", "frame.anim", noFrame,
         "Animation: frame.anim: no sprite frame named no?[2Jframe; layer 0 shows nothing"},
        {"a file name with a line break", "cut\nshort.anim", exampleFile(), ""},
    };
    CCNode* parent = CCNode::create();
    // Taken by value, because the expected line of the last case is set inside the loop.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        if (c.line.empty()) {
            // Cut short, so that it is refused with a line naming it.
            std::vector<unsigned char> bytes = c.content.bytes();
            bytes.resize(3);
            writeBytes(c.file, bytes);
            c.line = "AnimationData: cut?short.anim refused: the header is shorter than 6 bytes (the file is 3 bytes)";
        } else {
            write(c.file, c.content);
        }
        testing::internal::CaptureStdout();
        // The file that was cut short gives null and has nothing to update; its line has been
        // logged by then.
        if (Animation* animation = Animation::create(c.file.c_str(), parent)) animation->update(0);
        log = testing::internal::GetCapturedStdout();
        // The lines of the animation itself; what the texture cache says about
        // a name it could not load is its own.
        std::vector<std::string> said;
        std::size_t from = 0;
        // A line break that got through would split one message into two entries here, and the
        // comparison with a list of one would fail. Text after the last line break is not
        // collected.
        for (std::size_t end; (end = log.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = log.substr(from, end - from);
            if (line.rfind("Engine: CCTextureCache", 0) != 0) said.push_back(line);
        }
        EXPECT_EQ(said, std::vector<std::string>{"Engine: " + c.line}) << log;
    }
}
