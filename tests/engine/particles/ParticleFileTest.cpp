// ParticleFileTest.cpp: particle property lists written here and read back: every
// key lands in its property, textures come from a file beside the list or from the
// embedded image, and corrupt or hostile files are refused without harm.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "support/PeakAllocation.h"
#include "particle_nodes/CCParticleSystem.h"
#include "support/CommaLocale.h"
#include "support/LogLines.h"
#include "support/PlistNumberCases.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace particle_test;
using render_test::Bytes;

namespace {

// A fixture for tests that each write a property list, make a system from it by name, and then
// check the system's properties, its texture or the lines printed meanwhile. The key sets say how
// a value is put in the list: "real:" and "raw:" choose the form of the element, and "raw:" takes
// the XML element as it stands, so that a test can also give one of the wrong kind.
class ParticleFileTest : public ParticleTest {
protected:
    // The file is written first and then opened by the same name. A test may use one name again
    // with other keys, as the number test does with "numbers.plist", and relies on each call
    // reading the new content. The result is null when the file is refused, so callers assert on
    // it before using it.
    CCParticleSystemQuad* load(const std::string& name, const Keys& keys) {
        writeText(name, plist(keys));
        return CCParticleSystemQuad::create(name.c_str());
    }

    // The colour is the only input, so two colours give two different files. The tests of embedded
    // images need that to tell one image from another.
    Bytes png(ccColor4B color) { return render_test::encodePng(2, 2, 4, render_test::solidPixels(2, 2, color)); }
};

// Every key of a gravity-mode file, with distinct values.
Keys gravityKeys() {
    // Distinct values make a swapped pair of keys show: if red and green of the start colour
    // changed places, 0.2 would turn up where 0.1 is expected. The set is returned by value, so a
    // test may change or erase keys without touching what the next caller gets.
    return {
        {"maxParticles", "40"}, {"angle", "real:30"}, {"angleVariance", "real:5"},
        {"duration", "real:2.5"}, {"blendFuncSource", "770"}, {"blendFuncDestination", "1"},
        {"startColorRed", "real:0.1"}, {"startColorGreen", "real:0.2"},
        {"startColorBlue", "real:0.3"}, {"startColorAlpha", "real:0.4"},
        {"startColorVarianceRed", "real:0.01"}, {"startColorVarianceGreen", "real:0.02"},
        {"startColorVarianceBlue", "real:0.03"}, {"startColorVarianceAlpha", "real:0.04"},
        {"finishColorRed", "real:0.5"}, {"finishColorGreen", "real:0.6"},
        {"finishColorBlue", "real:0.7"}, {"finishColorAlpha", "real:0.8"},
        {"finishColorVarianceRed", "real:0.05"}, {"finishColorVarianceGreen", "real:0.06"},
        {"finishColorVarianceBlue", "real:0.07"}, {"finishColorVarianceAlpha", "real:0.08"},
        {"startParticleSize", "real:12"}, {"startParticleSizeVariance", "real:2"},
        {"finishParticleSize", "real:-1"}, {"finishParticleSizeVariance", "real:3"},
        {"sourcePositionx", "real:11"}, {"sourcePositiony", "real:22"},
        {"sourcePositionVariancex", "real:6"}, {"sourcePositionVariancey", "real:7"},
        {"rotationStart", "real:15"}, {"rotationStartVariance", "real:16"},
        {"rotationEnd", "real:17"}, {"rotationEndVariance", "real:18"},
        {"emitterType", "0"}, {"gravityx", "real:1.5"}, {"gravityy", "real:-9"},
        {"speed", "real:50"}, {"speedVariance", "real:8"},
        {"radialAcceleration", "real:-3"}, {"radialAccelVariance", "real:4"},
        {"tangentialAcceleration", "real:9"}, {"tangentialAccelVariance", "real:10"},
        {"rotationIsDir", "true"},
        // Radius-mode keys that a gravity-mode file does not read.
        {"maxRadius", "real:99"}, {"rotatePerSecond", "real:99"},
        {"particleLifespan", "real:2"}, {"particleLifespanVariance", "real:0.5"},
        {"textureFileName", ""}, {"textureImageData", ""},
    };
}

}  // namespace

TEST_F(ParticleFileTest, EveryKeyOfAGravityFileLandsInItsProperty) {
    CCParticleSystemQuad* s = load("gravity.plist", gravityKeys());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTotalParticles(), 40u);
    EXPECT_EQ(s->getAngle(), 30.0f);
    EXPECT_EQ(s->getAngleVar(), 5.0f);
    EXPECT_EQ(s->getDuration(), 2.5f);
    EXPECT_TRUE(s->isBlendAdditive()) << "770, 1";
    // The comparison is exact on purpose: the text 0.1 has to come out as the very float that the
    // literal 0.1f gives, so a reader that loses precision on the way fails here.
    EXPECT_EQ(s->getStartColor().r, 0.1f);
    EXPECT_EQ(s->getStartColor().a, 0.4f);
    EXPECT_EQ(s->getStartColorVar().g, 0.02f);
    EXPECT_EQ(s->getEndColor().b, 0.7f);
    EXPECT_EQ(s->getEndColorVar().a, 0.08f);
    EXPECT_EQ(s->getStartSize(), 12.0f);
    EXPECT_EQ(s->getStartSizeVar(), 2.0f);
    // A negative end size has to come through as written, neither clamped to 0 nor refused.
    EXPECT_EQ(s->getEndSize(), -1.0f);
    EXPECT_EQ(s->getEndSizeVar(), 3.0f);
    EXPECT_EQ(s->getPosition(), CCPoint(11, 22)) << "the source position moves the node";
    // The file's 11, 22 goes to the node alone. If it were stored here as well, the offset would
    // be held in two places.
    EXPECT_EQ(s->getSourcePosition(), CCPointZero);
    EXPECT_EQ(s->getPosVar(), CCPoint(6, 7));
    EXPECT_EQ(s->getStartSpin(), 15.0f);
    EXPECT_EQ(s->getStartSpinVar(), 16.0f);
    EXPECT_EQ(s->getEndSpin(), 17.0f);
    EXPECT_EQ(s->getEndSpinVar(), 18.0f);
    EXPECT_EQ(s->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(s->getGravity(), CCPoint(1.5f, -9));
    EXPECT_EQ(s->getSpeed(), 50.0f);
    EXPECT_EQ(s->getSpeedVar(), 8.0f);
    EXPECT_EQ(s->getRadialAccel(), -3.0f);
    EXPECT_EQ(s->getRadialAccelVar(), 4.0f);
    EXPECT_EQ(s->getTangentialAccel(), 9.0f);
    EXPECT_EQ(s->getTangentialAccelVar(), 10.0f);
    EXPECT_TRUE(s->getRotationIsDir());
    // The file does hold a "maxRadius" of 99, so a 0 here shows that the key was skipped and not
    // merely absent.
    EXPECT_EQ(s->getStartRadius(), 0.0f) << "radius keys are not read in gravity mode";
    EXPECT_EQ(s->getLife(), 2.0f);
    EXPECT_EQ(s->getLifeVar(), 0.5f);
    // 40 particles over a life of 2 seconds give 20 a second. The life variance of 0.5 takes no
    // part in the rate.
    EXPECT_EQ(s->getEmissionRate(), 20.0f) << "particles / life";
    EXPECT_EQ(s->getTexture(), nullptr);
    // A loaded system is running at once; nothing here has started it.
    EXPECT_TRUE(s->isActive());
}

// Editors write whole numbers as reals too: every number form gives its value.
TEST_F(ParticleFileTest, NumbersInEveryFormGiveTheirValue) {
    for (const plist_numbers::Case& c : plist_numbers::cases()) {
        SCOPED_TRACE(c.element);
        // A fresh set each round, so that a "maxParticles" put in for one number form does not
        // stay for the next, where the count is expected to be 40 again.
        Keys keys = gravityKeys();
        keys["angle"] = "raw:" + c.element;
        // Only whole numbers from 1 to 16384 are tried as a count as well. A negative count
        // refuses the file and one above 16384 is lowered, so the plain comparison below would not
        // hold for them.
        const bool count = c.isInt && c.whole >= 1 && c.whole <= 16384;
        if (count) keys["maxParticles"] = "raw:" + c.element;
        CCParticleSystemQuad* s = load("numbers.plist", keys);
        // The largest float is about 3.4028e38, so a value past this bound would become infinite
        // as an angle and the file has to be refused. The round must end here, since the assertion
        // below would end the whole test on the null system.
        if (c.value > 3.4e38) {
            EXPECT_EQ(s, nullptr) << "no float holds it";
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getAngle(), static_cast<float>(c.value));
        // When the number was not used as a count, the 40 of the common set must still be there:
        // an odd angle leaves its neighbours alone.
        EXPECT_EQ(s->getTotalParticles(), count ? static_cast<unsigned int>(c.whole) : 40u);
    }
    Keys keys = gravityKeys();
    // Keys that stand for a choice and not a quantity take reals too: 770 and 771.0 must still
    // match a blend factor, and 1 written as a real must still select radius mode.
    keys["blendFuncSource"] = "real:770";
    keys["blendFuncDestination"] = "real:771.0";
    keys["emitterType"] = "real:1";
    keys["maxRadius"] = "real:1500";
    CCParticleSystemQuad* s = load("blend.plist", keys);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBlendFunc().src, 770u);
    EXPECT_EQ(s->getBlendFunc().dst, 771u);
    EXPECT_EQ(s->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(s->getStartRadius(), 1500.0f);
}

TEST_F(ParticleFileTest, RadiusFilesReadTheRadiusKeysOnly) {
    // "gravityx" and "speed" are given as 3 so that the zeros expected below prove they were
    // passed over in radius mode.
    CCParticleSystemQuad* s = load("radius.plist", {{"maxParticles", "10"}, {"emitterType", "1"},
                                                    {"maxRadius", "real:40"}, {"maxRadiusVariance", "real:4"},
                                                    {"minRadius", "real:5"}, {"minRadiusVariance", "real:9"},
                                                    {"rotatePerSecond", "real:90"},
                                                    {"rotatePerSecondVariance", "real:10"},
                                                    {"gravityx", "real:3"}, {"speed", "real:3"},
                                                    {"particleLifespan", "real:4"}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(s->getStartRadius(), 40.0f);
    EXPECT_EQ(s->getStartRadiusVar(), 4.0f);
    EXPECT_EQ(s->getEndRadius(), 5.0f);
    // The file gives 9 for "minRadiusVariance", yet the property has to stay 0.
    EXPECT_EQ(s->getEndRadiusVar(), 0.0f) << "whatever the file holds";
    EXPECT_EQ(s->getRotatePerSecond(), 90.0f);
    EXPECT_EQ(s->getRotatePerSecondVar(), 10.0f);
    EXPECT_EQ(s->getGravity(), CCPointZero);
    EXPECT_EQ(s->getSpeed(), 0.0f);
    // 10 particles over a life of 4 seconds give 2.5 a second, the same rule as in gravity mode.
    EXPECT_EQ(s->getEmissionRate(), 2.5f);

    // Absent keys read as 0: a file without "emitterType" is a gravity system.
    CCParticleSystemQuad* sparse = load("sparse.plist", {{"maxParticles", "3"}});
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(sparse->getTotalParticles(), 3u);

    // The emitter base class loads the same files (and draws nothing).
    CCParticleSystem* base = CCParticleSystem::create("radius.plist");
    // This opens the file written at the start of the test. It cannot go through load(), which
    // makes the quad class; the cast below checks that the base class's create() gives a plain
    // base object.
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(dynamic_cast<CCParticleSystemQuad*>(base), nullptr);
    EXPECT_EQ(base->getStartRadius(), 40.0f);
}

// A texture named by the file is looked for in the file's own folder, as the
// caller named the file.
TEST_F(ParticleFileTest, NamedTexturesAreLookedForBesideTheFile) {
    struct Case {
        const char* plistName;
        const char* textureName;
        const char* expected;
    };
    // The first row is the telling one: the list in "fx" names "img/b.png", and the folder in that
    // name is dropped in favour of the list's own, which gives "fx/b.png". In the second row the
    // list has no folder, so the key has none either.
    const Case kCases[] = {
        {"fx/a.plist", "img/b.png", "fx/b.png"},
        {"a.plist", "b.png", "b.png"},
        {"img/a.plist", "img/b.png", "img/b.png"},
        {"fx/c.plist", "c.png", "fx/c.png"},
    };
    // The images exist in each of the folders before a list is loaded, so a lookup in the wrong
    // folder would find a real file. The pixels are the same in all four; only the cache key tells
    // them apart.
    for (const char* image : {"b.png", "fx/b.png", "img/b.png", "fx/c.png"}) {
        writeBytes(image, png(ccc4(255, 0, 0, 255)));
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.plistName);
        CCParticleSystemQuad* s =
            load(c.plistName, {{"maxParticles", "5"}, {"textureFileName", c.textureName}});
        ASSERT_NE(s, nullptr);
        // This has to come before the comparison below: the cache gives null for a key it does not
        // hold, and two nulls would compare equal.
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey(c.expected));
    }
    // A texture file that is not there, without an embedded image, is no error.
    CCParticleSystemQuad* none = load("none.plist", {{"maxParticles", "5"}, {"textureFileName", "gone.png"}});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getTexture(), nullptr);
}

TEST_F(ParticleFileTest, EmbeddedImagesInflateFromGzipOrZlib) {
    // The cache is shared and may already hold textures, so the test compares the growth and not
    // the total.
    const unsigned int cachedBefore = CCTextureCache::sharedTextureCache()->count();
    // One image goes through gzip and the other through zlib, and their colours differ so that
    // their bytes do. The red one has an alpha of 128, so premultiplying really changes its
    // pixels.
    CCParticleSystemQuad* red = load(
        "red.plist", {{"maxParticles", "5"}, {"blendFuncSource", "1"}, {"blendFuncDestination", "771"},
                      {"textureImageData", base64(gzipCompress(png(ccc4(255, 0, 0, 128))))}});
    CCParticleSystemQuad* green = load(
        "green.plist", {{"maxParticles", "5"}, {"blendFuncSource", "1"}, {"blendFuncDestination", "771"},
                        {"textureImageData", base64(zlibCompress(png(ccc4(0, 255, 0, 255))))}});
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    // Both textures are checked for null first, since one missing texture would also make the two
    // pointers differ.
    ASSERT_NE(red->getTexture(), nullptr);
    ASSERT_NE(green->getTexture(), nullptr);
    // Without a name each is cached under its own image, so they do not share
    // one entry.
    EXPECT_NE(red->getTexture(), green->getTexture());
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), cachedBefore + 2);
    // Decoded images are premultiplied, which the default blend keeps.
    EXPECT_TRUE(red->isOpacityModifyRGB());
    // The file asked for 1, which is GL_ONE, and loading the premultiplied image must leave that
    // factor as it is.
    EXPECT_EQ(red->getBlendFunc().src, static_cast<GLenum>(GL_ONE));

    // With a name whose file is missing, the embedded image is cached under it.
    CCParticleSystemQuad* named = load(
        "named.plist", {{"maxParticles", "5"}, {"textureFileName", "spark.png"},
                        {"textureImageData", base64(gzipCompress(png(ccc4(0, 0, 255, 255))))}});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey("spark.png"));
}

// One texture per embedded image: every system made from the same file takes the
// texture the first one decoded, without decoding it again.
TEST_F(ParticleFileTest, EmbeddedImagesAreDecodedOncePerImage) {
    // At four bytes a pixel the decoded image takes 256 * 256 * 4 = 262144 bytes. One flat colour
    // compresses to very little, so reading the list again stays far below that size while
    // decoding the image again would reach it.
    const int side = 256;
    const Bytes big = render_test::encodePng(side, side, 4, render_test::solidPixels(side, side, ccc4(9, 8, 7, 255)));
    writeText("shared.plist", plist({{"maxParticles", "5"}, {"textureImageData", base64(gzipCompress(big))}}));
    CCParticleSystemQuad* first = CCParticleSystemQuad::create("shared.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    // The memory check runs only where allocations can be measured. The third system further down
    // checks the sharing of the texture in either case.
    if (peak_allocation::available()) {
        CCParticleSystemQuad* second = nullptr;
        // The lambda captures by reference, so the system it makes can still be compared once the
        // measuring is over.
        const long long peak = peak_allocation::measure([&] { second = CCParticleSystemQuad::create("shared.plist"); });
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->getTexture(), first->getTexture());
        EXPECT_LT(peak, side * side * 4) << "the second system decoded the image again";
    }
    CCParticleSystemQuad* third = CCParticleSystemQuad::create("shared.plist");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getTexture(), first->getTexture());
}

TEST_F(ParticleFileTest, CorruptAndHostileFilesAreRefused) {
    // 17 MiB of zeros shrink to a stream of some kilobytes, so the list itself is small and it is
    // the inflated size that gets it refused.
    Bytes zeros(17u * 1024u * 1024u, 0);
    // These bytes serve two rows that fail at different stages: put in as they are they do not
    // inflate, while compressed first they inflate well and then turn out not to be an image.
    Bytes notImage(300, 7);
    Bytes truncated = zlibCompress(png(ccc4(1, 2, 3, 4)));
    // Half of a good stream: its header is valid and the data ends too early, so the failure comes
    // in the middle of inflating.
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        Keys keys;
    };
    // Each row has a single fault, so its refusal can have only one cause. 1e999 is too large even
    // for a double, whereas 1e300 fits a double and fails only as a float.
    const Case kCases[] = {
        {"emitter type 2", {{"maxParticles", "5"}, {"emitterType", "2"}}},
        {"NaN angle", {{"maxParticles", "5"}, {"angle", "nan"}}},
        {"infinite speed", {{"maxParticles", "5"}, {"speed", "1e999"}}},
        {"negative infinite life", {{"maxParticles", "5"}, {"particleLifespan", "-inf"}}},
        {"beyond a float", {{"maxParticles", "5"}, {"startParticleSize", "1e300"}}},
        {"negative count", {{"maxParticles", "-5"}}},
        {"count beyond an int", {{"maxParticles", "99999999999999999"}}},
        {"no blend factor", {{"maxParticles", "5"}, {"blendFuncSource", "12345"}}},
        {"not base64", {{"maxParticles", "5"}, {"textureImageData", "@@@@"}}},
        {"not compressed", {{"maxParticles", "5"}, {"textureImageData", base64(notImage)}}},
        {"inflates past the limit", {{"maxParticles", "5"}, {"textureImageData", base64(zlibCompress(zeros))}}},
        {"not an image", {{"maxParticles", "5"}, {"textureImageData", base64(gzipCompress(notImage))}}},
        {"truncated stream", {{"maxParticles", "5"}, {"textureImageData", base64(truncated)}}},
    };
    int row = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A file of its own: a file's line is said once, and several of these
        // are refused with the same words.
        const std::string name = "bad" + std::to_string(row++) + ".plist";
        testing::internal::CaptureStdout();
        // An expectation and not an assertion: an assertion would leave the test with the output
        // still captured and the remaining rows not run.
        EXPECT_EQ(load(name, c.keys), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        // One line, naming the file and why.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(name), std::string::npos) << log;
    }

    // Not a property list, and no file at all.
    writeText("garbage.plist", "\x01\x02 this is not <xml");
    EXPECT_EQ(CCParticleSystemQuad::create("garbage.plist"), nullptr);
    EXPECT_EQ(CCParticleSystemQuad::create("missing.plist"), nullptr);
    EXPECT_EQ(CCParticleSystemQuad::create(""), nullptr);
    // A null name must give a null system, just as an empty or unknown one does, and must not
    // crash.
    EXPECT_EQ(CCParticleSystem::create(nullptr), nullptr);

    // A count beyond what 16-bit indices reach is lowered to the most they reach.
    CCParticleSystemQuad* many = load("many.plist", {{"maxParticles", "100000"}, {"particleLifespan", "real:1"}});
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getTotalParticles(), CCParticleSystem::kMaxParticles);
}

// A file's mistakes that do not refuse it get a line each, naming the file and
// the key, said when the file loads; a refused file gets only its refusal.
TEST_F(ParticleFileTest, EachMistakeOfAParticleFileGetsALineNamingTheKey) {
    // The texture has to exist, or the line about a missing texture would turn up in rows that are
    // about something else.
    writeBytes("spark.png", png(ccc4(255, 255, 255, 255)));
    Keys complete = gravityKeys();
    complete["textureFileName"] = "spark.png";
    struct Case {
        const char* what;
        std::function<void(Keys&)> change;
        std::vector<std::string> lines;  // after "Engine: "; FILE stands for the file name
        bool loads;
    };
    // Each row that loads changes one thing in a complete file. The value read is the part of the
    // text that does make a number: "30deg" gives 30, "12.5" as a count gives 12, and "fast" gives
    // 0.
    const Case cases[] = {
        {"a number that is a word", [](Keys& k) { k["speed"] = "fast"; },
         {"CCParticleSystem: particle file FILE: \"speed\" is \"fast\", not a number; read as 0"}, true},
        {"a number with a tail", [](Keys& k) { k["angle"] = "30deg"; },
         {"CCParticleSystem: particle file FILE: \"angle\" is \"30deg\", not a number; read as 30"}, true},
        {"a count that is not whole", [](Keys& k) { k["maxParticles"] = "12.5"; },
         {"CCParticleSystem: particle file FILE: \"maxParticles\" is \"12.5\", not a whole number; read as 12"}, true},
        {"a number that is a dictionary", [](Keys& k) { k["duration"] = "raw:<dict/>"; },
         {"CCParticleSystem: particle file FILE: \"duration\" is a dictionary, wanted a number; read as 0"}, true},
        {"a number that is empty", [](Keys& k) { k["startParticleSize"] = ""; },
         {"CCParticleSystem: particle file FILE: \"startParticleSize\" is empty, wanted a number; read as 0"}, true},
        {"a flag that is a word", [](Keys& k) { k["rotationIsDir"] = "yes"; },
         {"CCParticleSystem: particle file FILE: \"rotationIsDir\" is \"yes\", not true or false; read as true"}, true},
        {"keys left out",
         [](Keys& k) {
             // Two keys are left out to show that they are gathered into one line and do not get
             // one each.
             k.erase("duration");
             k.erase("particleLifespan");
         },
         {"CCParticleSystem: particle file FILE: keys not given, read as 0: \"duration\", \"particleLifespan\""}, true},
        {"a misspelt value element", [](Keys& k) { k["speed"] = "raw:<reall>50</reall>"; },
         {"CCParticleSystem: particle file FILE: keys not given, read as 0: \"speed\""}, true},
        {"a texture that is not there", [](Keys& k) { k["textureFileName"] = "sparks.png"; },
         {"CCParticleSystem: particle file FILE: the texture \"sparks.png\" cannot be loaded and there is no "
          "\"textureImageData\"; the particles are drawn without a texture"},
         true},
        {"no texture at all", [](Keys& k) { k.erase("textureFileName"); },
         {"CCParticleSystem: particle file FILE: no \"textureFileName\" or \"textureImageData\"; the particles are "
          "drawn without a texture"},
         true},
        {"too many particles", [](Keys& k) { k["maxParticles"] = "100000"; },
         {"CCParticleSystem: particle file FILE: \"maxParticles\" asks for 100000 particles; 16384 are used"}, true},
        {"refused, with other mistakes",
         [](Keys& k) {
             // "speed" is wrong here too, but its line must not appear, because a refused file
             // reports only why it was refused.
             k["emitterType"] = "2";
             k["speed"] = "fast";
         },
         {"CCParticleSystem: particle file FILE refused: \"emitterType\" has the value \"2\""}, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "p" + std::to_string(row++) + ".plist";
        // A copy for each row, so one row's mistake does not carry over into the next.
        Keys keys = complete;
        c.change(keys);
        testing::internal::CaptureStdout();
        CCParticleSystemQuad* system = load(name, keys);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(system != nullptr, c.loads);
        // The line is taken by value because the file name is put into it. Each expected line must
        // contain FILE: without it find() gives npos and replace() throws.
        for (std::string line : c.lines) {
            line.replace(line.find("FILE"), 4, name);
            EXPECT_EQ(linesOf(log, "Engine: " + line), 1) << line << "\nin:\n" << log;
        }
        if (!c.loads) {
            // A single newline in the whole output shows that the refusal stands alone, without
            // the line about "speed".
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
    }

    // The complete file loads without a line.
    testing::internal::CaptureStdout();
    // This is the ground the rows stand on: as the unchanged file prints nothing, a line seen in a
    // row comes from that row's change.
    EXPECT_NE(load("complete.plist", complete), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale):
// the line about a file's number quotes what was read with the point the file
// has.
TEST_F(ParticleFileTest, ALineKeepsItsPointUnderACommaLocale) {
    writeBytes("spark.png", png(ccc4(255, 255, 255, 255)));
    Keys keys = gravityKeys();
    keys["textureFileName"] = "spark.png";
    // The tail makes the loader print its line and the fraction puts a point in it. With a decimal
    // comma in force, careless formatting would print 30,5 and careless reading would stop at 30.
    keys["angle"] = "30.5deg";
    // The object is kept in a named variable so that it lasts through the load and the checks. The
    // process id in the folder name keeps test runs that go on at the same time apart.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-particles-" + std::to_string(getpid())));
    // Skipping leaves the test, so it has to happen before the output is captured.
    if (!comma.set) GTEST_SKIP() << comma.why;
    testing::internal::CaptureStdout();
    EXPECT_NE(load("comma.plist", keys), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(linesOf(log, "Engine: CCParticleSystem: particle file comma.plist: \"angle\" is \"30.5deg\", not a "
                           "number; read as 30.5"),
              1)
        << log;
}

// A scene that makes its system every frame from a faulty file says each line
// once, for a file that loads and for one that is refused.
TEST_F(ParticleFileTest, ASystemMadeEveryFrameSaysItsFileMistakesOnce) {
    // The files are written once, before the loop, so the four rounds meet the same unchanged
    // files. "1s" is a mistake that still loads, read as 1.
    writeText("odd.plist", plist({{"maxParticles", "5"}, {"particleLifespan", "1s"}}));
    writeText("refused.plist", plist({{"maxParticles", "5"}, {"emitterType", "7"}}));
    // The string element is closed by the dictionary's end tag, which is an XML error and not
    // merely a bad value.
    writeText("broken.plist", "<plist><dict><key>maxParticles</key><string>5</dict></plist>");
    testing::internal::CaptureStdout();
    // Four rounds would give four copies of a line if it were said at each creation; the checks
    // below want exactly one. "absent.plist" is never written, so its one line stands for a file
    // that does not exist.
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_NE(CCParticleSystemQuad::create("odd.plist"), nullptr);
        EXPECT_EQ(CCParticleSystemQuad::create("refused.plist"), nullptr);
        EXPECT_EQ(CCParticleSystemQuad::create("broken.plist"), nullptr);
        EXPECT_EQ(CCParticleSystemQuad::create("absent.plist"), nullptr);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    for (const std::string line :
         {"CCParticleSystem: particle file odd.plist: \"particleLifespan\" is \"1s\", not a number; read as 1",
          "CCParticleSystem: particle file refused.plist refused: \"emitterType\" has the value \"7\"",
          "CCParticleSystem: cannot read the particle file broken.plist",
          "CCParticleSystem: cannot read the particle file absent.plist"}) {
        EXPECT_EQ(linesOf(log, "Engine: " + line), 1) << line << "\nin:\n" << log;
    }
    // The XML line names the place where the file stops being XML.
    EXPECT_EQ(linesOf(log, "Engine: CCFileUtils: " + dir + "/broken.plist: the XML does not parse (line 1: "
                           "XML_ERROR_MISMATCHED_ELEMENT); not read"),
              1)
        << log;
}
