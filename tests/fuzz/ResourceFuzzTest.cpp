// ResourceFuzzTest.cpp: mutants of valid files of every resource format, fed to
// the readers through their public loading functions and then used as a game
// would (nodes made of them drawn, animations stepped). The readers may refuse
// a mutant or read it on; what fails is a crash, a hang or a report of the
// address, leak or undefined-behaviour checkers.
//
// RESOURCE_FUZZ_SEED (1 by default) picks the run, RESOURCE_FUZZ_COUNT the
// mutants per format (16 by default, so that the suite stays short),
// RESOURCE_FUZZ_LENGTH the most mutations stacked on one mutant (4).
// RESOURCE_FUZZ_SAVE=folder writes each mutant to folder/<format>.last before
// it is read, so that what crashed is on disk to reduce; RESOURCE_FUZZ_HANG
// the seconds one mutant may take (60) before the run aborts as hung;
// RESOURCE_FUZZ_LEAKS=1 looks for leaks after every mutant (slow), so that a
// leak is pinned to the mutant that made it. A run past 100 mutants says how
// much the heap grew from the 100th on (memory kept for good, not lost).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The address checker's count of the bytes allocated now.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "ResourceMutator.h"
#include "ZipWriter.h"
#include "animation/Animation.h"
#include "animation/AnimationDataManager.h"
#include "actions/CCActionAnimate.h"
#include "armature/CCArmature.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "base/CCAutoreleasePool.h"
#include "common/CommonApi.h"
#include "common/JsonText.h"
#include "gui/UILayer.h"
#include "gui/UIWidget.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "layers_scenes/CCScene.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "reader/CCSGUIReader.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/PackedFileBytes.h"
#include "support/ccLogOnce.h"
#include "support/PausedDirectorFixture.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "update/PackageInstaller.h"

namespace {

using resource_fuzz::Bytes;
using resource_fuzz::ResourceMutator;

// An unset and an empty variable both give the fallback. Text that is not a number gives 0,
// because strtol finds no digits, and trailing text is ignored: "12x" gives 12.
// RESOURCE_FUZZ_COUNT=0 therefore still reads the seeds, with no mutants after them.
long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtol(text, nullptr, 10);
}

// Copies the characters alone, without a closing zero, so the files written from it end where the
// text ends.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Reads in pieces of up to 64 KB until fread gives nothing. A file that cannot be opened comes
// back as empty bytes rather than an error, so the tests that take a seed from disk assert that it
// is not empty before fuzzing.
Bytes readBytes(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

// Opening fragments with no closing part, handed to the mutator by the tests on XML formats. They
// cover elements, comments and CDATA, which a parser has to follow to their end or give up on.
const std::vector<std::string> kXmlNesting = {"<a>", "<dict>", "<array>", "<dict><key>k</key>", "<!--", "<![CDATA["};
// The same for JSON: arrays and objects left open, the two of them alternating, and a string that
// never closes.
const std::vector<std::string> kJsonNesting = {"[", "{\"a\":", "[{\"b\":[", "\""};
// For the line-based font format: the starts of records and the signs that split keys from values.
const std::vector<std::string> kTextNesting = {"char ", "=", "\"", "kerning "};

// ---- seeds -----------------------------------------------------------------

std::string plistOf(const std::string& body) {
    // Puts the body into the root dictionary of a property list. The body must be a run of key and
    // value pairs; a dictionary around it would nest one level too deep.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n" +
           body + "</dict></plist>\n";
}

// Frames of sheet.png (32x16) in the three layouts the cache reads.
std::vector<std::string> spriteFramePlists() {
    // Format 2 keeps rectangles as strings. a.png stands for a trimmed frame (8x8 out of a 10x10
    // source, shifted by 1,-1) and b.png for a rotated one, so both paths are taken by a single
    // file.
    const std::string format2 =
        "<key>frames</key><dict>\n"
        " <key>a.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string>"
        "<key>offset</key><string>{1,-1}</string><key>rotated</key><false/>"
        "<key>sourceColorRect</key><string>{{1,1},{8,8}}</string><key>sourceSize</key><string>{10,10}</string></dict>\n"
        " <key>b.png</key><dict><key>frame</key><string>{{8,0},{16,8}}</string>"
        "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
        "<key>sourceColorRect</key><string>{{0,0},{8,16}}</string><key>sourceSize</key><string>{8,16}</string></dict>\n"
        "</dict>\n<key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.png</string><key>size</key><string>{32,16}</string></dict>\n";
    // Format 3 uses other key names for the same facts and adds aliases: the frame c.png can also
    // be asked for as c2, which the test does.
    const std::string format3 =
        "<key>frames</key><dict>\n"
        " <key>c.png</key><dict><key>aliases</key><array><string>c2</string></array>"
        "<key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{8,8}</string>"
        "<key>spriteSourceSize</key><string>{8,8}</string><key>textureRect</key><string>{{16,8},{8,8}}</string>"
        "<key>textureRotated</key><false/></dict>\n"
        "</dict>\n<key>metadata</key><dict><key>format</key><integer>3</integer>"
        "<key>textureFileName</key><string>sheet.png</string></dict>\n";
    // Format 0 spells each number out under its own key and gives the size of the sheet in a
    // separate texture dictionary.
    const std::string format0 =
        "<key>frames</key><dict>\n"
        " <key>d.png</key><dict><key>x</key><real>0</real><key>y</key><real>8</real>"
        "<key>width</key><real>8</real><key>height</key><real>8</real><key>offsetX</key><real>0</real>"
        "<key>offsetY</key><real>0</real><key>originalWidth</key><integer>8</integer>"
        "<key>originalHeight</key><integer>8</integer></dict>\n"
        "</dict>\n<key>metadata</key><dict><key>format</key><integer>0</integer>"
        "<key>textureFileName</key><string>sheet.png</string></dict>\n"
        "<key>texture</key><dict><key>width</key><integer>32</integer><key>height</key><integer>16</integer></dict>\n";
    // The order matters. The fixture writes the first one as frames.plist and the armature tests
    // write it as hero.plist, and the animations and armatures there ask for a.png and b.png,
    // which only that first list holds.
    return {plistOf(format2), plistOf(format3), plistOf(format0)};
}

// Two layouts of the animation file, each with one animation. The names differ (walk and run), so
// the test can tell from a lookup that its file was read.
std::vector<std::string> animationPlists() {
    // Version 2 names its sheet, frames.plist from the fixture, and gives each frame a number of
    // delay units: 1 + 2 units of 0.1 s make 0.3 s a loop and 0.9 s for the three loops. That is
    // longer than the 0.75 s that fuzz steps after each mutant.
    const std::string version2 =
        "<key>animations</key><dict><key>walk</key><dict><key>delayPerUnit</key><real>0.1</real>"
        "<key>loops</key><integer>3</integer><key>restoreOriginalFrame</key><true/>"
        "<key>frames</key><array>"
        "<dict><key>spriteframe</key><string>a.png</string><key>delayUnits</key><real>1</real>"
        "<key>notification</key><dict><key>hit</key><string>1</string></dict></dict>"
        "<dict><key>spriteframe</key><string>b.png</string><key>delayUnits</key><real>2</real></dict>"
        "</array></dict></dict>\n"
        "<key>properties</key><dict><key>format</key><integer>2</integer>"
        "<key>spritesheets</key><array><string>frames.plist</string></array></dict>\n";
    // The older layout has no properties dictionary and lists bare frame names under one delay. It
    // names no sheet, so the frames have to be in the frame cache before it is read.
    const std::string version1 =
        "<key>animations</key><dict><key>run</key><dict><key>delay</key><real>0.2</real>"
        "<key>frames</key><array><string>a.png</string><string>b.png</string></array></dict></dict>\n";
    return {plistOf(version2), plistOf(version1)};
}

// Two emitters that share most values: one moved by gravity with its texture in a file, one on a
// radius with its texture embedded. embeddedPng goes into the second only, so a caller that needs
// just the first may pass an empty string.
std::vector<std::string> particlePlists(const std::string& embeddedPng) {
    auto real = [](const char* key, const char* value) {
        return std::string("<key>") + key + "</key><real>" + value + "</real>\n";
    };
    std::string common;
    // Values both emitter types read. A particle lives 1 s give or take 0.5 s, which the update
    // steps in the particle test are matched to, and a duration of -1 keeps the emitter running.
    const char* const kReals[][2] = {
        {"angle", "90"}, {"angleVariance", "10"}, {"duration", "-1"}, {"finishColorAlpha", "0"},
        {"finishColorBlue", "1"}, {"finishColorGreen", "0.5"}, {"finishColorRed", "0.2"},
        {"finishColorVarianceAlpha", "0"}, {"finishColorVarianceBlue", "0"}, {"finishColorVarianceGreen", "0"},
        {"finishColorVarianceRed", "0"}, {"finishParticleSize", "4"}, {"finishParticleSizeVariance", "1"},
        {"particleLifespan", "1"}, {"particleLifespanVariance", "0.5"}, {"rotationEnd", "90"},
        {"rotationEndVariance", "0"}, {"rotationStart", "0"}, {"rotationStartVariance", "0"},
        {"sourcePositionVariancex", "5"}, {"sourcePositionVariancey", "5"}, {"sourcePositionx", "32"},
        {"sourcePositiony", "32"}, {"startColorAlpha", "1"}, {"startColorBlue", "1"}, {"startColorGreen", "1"},
        {"startColorRed", "1"}, {"startColorVarianceAlpha", "0"}, {"startColorVarianceBlue", "0"},
        {"startColorVarianceGreen", "0"}, {"startColorVarianceRed", "0"}, {"startParticleSize", "8"},
        {"startParticleSizeVariance", "2"}};
    for (const auto& kv : kReals) common += real(kv[0], kv[1]);
    common += "<key>maxParticles</key><integer>40</integer>\n"
              "<key>blendFuncSource</key><integer>770</integer>\n"
              "<key>blendFuncDestination</key><integer>1</integer>\n";
    const std::string gravity = "<key>emitterType</key><integer>0</integer>\n" + real("gravityx", "0") +
                                real("gravityy", "-20") + real("speed", "30") + real("speedVariance", "5") +
                                real("radialAcceleration", "1") + real("radialAccelVariance", "0") +
                                real("tangentialAcceleration", "2") + real("tangentialAccelVariance", "0");
    // The fixture writes no none.png, so this emitter leads the reader past the file name to the
    // embedded image data.
    const std::string radius = "<key>emitterType</key><integer>1</integer>\n" + real("maxRadius", "30") +
                               real("maxRadiusVariance", "2") + real("minRadius", "1") +
                               real("rotatePerSecond", "90") + real("rotatePerSecondVariance", "5");
    return {plistOf(common + gravity + "<key>textureFileName</key><string>sheet.png</string>\n"),
            plistOf(common + radius + "<key>textureFileName</key><string>none.png</string>\n"
                                      "<key>textureImageData</key><string>" + embeddedPng + "</string>\n")};
}

// 2x2 maps on 8x8 tiles of sheet.png, their data in every form.
std::vector<std::string> tileMaps() {
    // One value per cell of a 2x2 layer. The top bit of a TMX tile number is the horizontal flip,
    // so 0x80000003 is tile 3 mirrored. The 32x16 sheet holds 4 x 2 tiles of 8x8, so with a first
    // GID of 1 the tiles run from 1 to 8.
    const std::vector<uint32_t> gids = {1, 2, 0x80000003u, 5};
    // Four numbers of four bytes, low byte first as TMX stores them: 16 bytes that the base64
    // forms below share.
    const Bytes raw = render_test::le32(gids);
    auto doc = [](const std::string& orientation, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
               "\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">\n"
               "<properties><property name=\"p\" value=\"1\"/></properties>\n" +
               body + "</map>\n";
    };
    const std::string tileset =
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" spacing=\"0\" margin=\"0\">"
        "<tileoffset x=\"0\" y=\"0\"/><image source=\"sheet.png\" width=\"32\" height=\"16\"/>"
        "<tile id=\"1\"><properties><property name=\"solid\" value=\"1\"/></properties></tile></tileset>\n";
    // The layer has to be called "ground", because useMap and groundTiles look it up by that name.
    auto layer = [](const std::string& data) {
        return "<layer name=\"ground\" width=\"2\" height=\"2\" opacity=\"0.5\" visible=\"1\" x=\"0\" y=\"0\">"
               "<properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>" +
               data + "</layer>\n";
    };
    // One object with a polygon and one with a polyline, so both point lists are parsed. The group
    // name "things" and the object name "o" are the ones useMap asks for.
    const std::string objects =
        "<objectgroup name=\"things\" x=\"1\" y=\"2\"><object name=\"o\" type=\"t\" x=\"4\" y=\"4\" width=\"8\" "
        "height=\"8\"><properties><property name=\"k\" value=\"v\"/></properties>"
        "<polygon points=\"0,0 4,4 -4,4\"/></object><object x=\"1\" y=\"1\"><polyline points=\"0,0 8,8\"/>"
        "</object></objectgroup>\n";
    // Callers rely on the ends of this list: front() is the map whose data element the tile data
    // tests replace, and back() is the one that takes its tileset from tiles.tsx. The 15 and 31
    // are zlib window bits, 15 for a zlib stream and 15 + 16 for a gzip one.
    return {
        doc("orthogonal", tileset + layer("<data encoding=\"base64\" compression=\"zlib\">" +
                                          render_test::base64(render_test::deflateBytes(raw, 15)) + "</data>") + objects),
        doc("isometric", tileset + layer("<data encoding=\"base64\" compression=\"gzip\">" +
                                         render_test::base64(render_test::deflateBytes(raw, 31)) + "</data>")),
        doc("hexagonal", tileset + layer("<data encoding=\"base64\">" + render_test::base64(raw) + "</data>")),
        doc("orthogonal", tileset + layer("<data encoding=\"csv\">1,2,\n3,5</data>")),
        doc("orthogonal", "<tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n" +
                              layer("<data><tile gid=\"1\"/><tile gid=\"4\"/><tile/><tile gid=\"8\"/></data>")),
    };
}

// It has no firstgid, since the map that refers to an external tileset gives it. The fixture
// writes it as tiles.tsx, and ExternalTilesets mutates it under that same name.
const char* const kTileset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\" spacing=\"0\" margin=\"0\">"
    "<image source=\"sheet.png\" width=\"32\" height=\"16\"/>"
    "<tile id=\"0\"><properties><property name=\"a\" value=\"b\"/></properties></tile></tileset>\n";

// The glyphs are a, b, space and W, all on the 32x16 sheet. The space has no size but still
// advances by 10, and the pair a, b is drawn 2 closer. The label test writes only these characters
// and one the font lacks.
const char* const kFont =
    "info face=\"Test\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 "
    "aa=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=10 base=8 scaleW=32 scaleH=16 pages=1 packed=0\n"
    "page id=0 file=\"sheet.png\"\n"
    "chars count=4\n"
    "char id=97   x=0  y=0  width=8  height=8  xoffset=0 yoffset=1 xadvance=10 page=0 chnl=15\n"
    "char id=98   x=8  y=0  width=8  height=8  xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32   x=16 y=0  width=0  height=0  xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=87   x=0  y=8 width=24 height=8  xoffset=0 yoffset=0 xadvance=24 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=97 second=98 amount=-2\n";

// In "run" the durations of each bone's frames add up to the movement's 9: 3 + 2 + 4 for the body
// and 3 + 6 for the arm. The arm hangs from the body and has one display without a name, and the
// last body frame has the display index -1, so displays that are absent are met too.
const char* const kArmatureXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<skeleton name="hero" version="2.0">
  <armatures>
    <armature name="hero">
      <b name="body" z="1" x="1" y="2" kX="0" kY="0" cX="1" cY="1" pX="0" pY="0"><d name="a.png"/><d name="b.png"/></b>
      <b name="arm" parent="body" z="2"><d name="b.png" isArmature="0"/><d/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="hero">
      <mov name="run" dr="9" to="4" drTW="20" lp="1" twE="0">
        <b name="body" sc="2" dl="0.5">
          <f x="10" y="20" cX="1.5" cY="0.5" kX="90" kY="90" dr="3" dI="1" z="4" twE="2" evt="hit" sd="s.wav">
            <colorTransform a="10" aM="50" r="0" rM="100" gM="100" g="0" b="0" bM="100"/>
          </f>
          <f x="0" y="0" dr="2"/>
          <f dr="4" dI="-1"/>
        </b>
        <b name="arm"><f x="20" y="0" dr="3"/><f x="20" y="0" dr="6"/></b>
      </mov>
      <mov name="idle" lp="0" dr="2"><b name="body"><f dr="2"/></b></mov>
    </animation>
  </animations>
  <TextureAtlas name="hero">
    <SubTexture name="a.png" pX="0.5" pY="0.5" width="8" height="8">
      <con><con_vt x="4" y="6"/><con_vt x="1" y="2"/><con_vt x="0" y="0"/></con>
    </SubTexture>
  </TextureAtlas>
</skeleton>
)";

// Every record and field of the JSON export: colours, skins, nested
// armature and particle displays, events, contours, a sheet to load.
const char* const kArmatureJson = R"({
 "armature_data":[{"name":"hero","version":0.3,"bone_data":[
   {"name":"body","x":1,"y":2,"z":3,"kX":0.5,"kY":-0.5,"cX":2,"cY":3,
    "color":[{"a":10,"r":20,"g":30,"b":40}],
    "display_data":[
      {"displayType":0,"name":"a.png","skin_data":[{"x":4,"y":5,"cX":1,"cY":1,"kX":0.1,"kY":0.2}]},
      {"displayType":1,"name":"weapon"},
      {"displayType":2,"plist":"fire.plist"},
      {"name":"b.png"}]},
   {"name":"arm","parent":"body","z":1,"display_data":[{"displayType":0,"name":"b.png"}]}]},
  {"name":"weapon","version":0.3,"bone_data":[{"name":"blade","display_data":[{"displayType":0,"name":"a.png"}]}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"run","dr":6,"to":2,"drTW":12,"lp":true,"sc":1.5,"twE":3,"mov_bone_data":[
     {"name":"body","dl":0.25,"sc":2,"frame_data":[
       {"x":1,"y":-1,"z":2,"kX":3.0,"kY":0,"cX":1.5,"cY":0.5,"twE":4,"dI":1,"bd":2,
        "tweenFrame":true,"evt":"hit","dr":2,"fi":0,"color":[{"a":5,"r":1,"g":2,"b":3}]},
       {"kX":-3.0,"dI":2,"dr":3,"fi":2},
       {"dI":0,"dr":1,"fi":5}]},
     {"name":"arm","frame_data":[{"fi":0,"dr":3,"x":4},{"fi":3,"dr":3,"y":4}]}]},
   {"name":"idle","dr":2,"lp":false,"mov_bone_data":[{"name":"body","frame_data":[{"fi":0,"dr":2,"dI":-1}]}]}]},
  {"name":"weapon","mov_data":[{"name":"swing","dr":4,"mov_bone_data":[{"name":"blade","frame_data":[{"fi":0,"dr":4,"kX":1}]}]}]}],
 "texture_data":[
   {"name":"a.png","width":8,"height":8,"pX":0.25,"pY":0.75,
    "contour_data":[{"vertex":[{"x":1,"y":2},{"x":3,"y":4},{"x":5,"y":1}]}]},
   {"name":"b.png","width":16,"height":8,"pX":0.5,"pY":0.5}],
 "config_file_path":["hero.json"]
})";

// A zip of a few entries and folders, for the update installer.
Bytes packageZip(const std::string& dir) {
    // The archive is written to disk and read back, as the zip writer works on paths. Names that
    // end in a slash are folder entries without content. The 3000 equal characters give one entry
    // much longer than the rest.
    const std::string path = dir + "/seed.zip";
    writeZip(path, {{"script/", ""},
                    {"script/Main.lua", "print('hello')\n"},
                    {"res/", ""},
                    {"res/a.txt", std::string(3000, 'a')},
                    {"version.txt", "2"}});
    return readBytes(path);
}

// ---- the run -----------------------------------------------------------------

// Aborts the process when one mutant takes longer than the limit: a reader
// that loops for good fails the run instead of stalling it.
class HangGuard {
public:
    // The thread starts at once but measures nothing yet: m_index is -1 until the first call of
    // start.
    HangGuard(std::string format, long seconds) : m_format(std::move(format)), m_seconds(seconds) {
        m_thread = std::thread([this] { watch(); });
    }
    // Runs on each way out of fuzz, the early returns included. A std::thread that is destroyed
    // while still joinable ends the process, so the join cannot be left out.
    ~HangGuard() {
        {
            // The lock is held only for the flag. Holding it over the join would deadlock, because
            // watch has to take the mutex again before its wait can return and see m_done.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Sets the number and the time under one lock, so that watch never pairs a new mutant with the
    // start of the old one. The clock runs until the next call, so the frames drawn, the purge and
    // the making of the next mutant count towards the current one.
    void start(long index) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_index = index;
        m_started = std::chrono::steady_clock::now();
    }

private:
    // Looks at the clock about once a second. The wait gives the mutex up while it sleeps, which
    // lets start in; an early wake-up only means one more check. With a limit of 60 the abort
    // comes at the first look after 60 s have passed, so up to about a second late.
    void watch() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_index >= 0 && std::chrono::steady_clock::now() - m_started > std::chrono::seconds(m_seconds)) {
                std::fprintf(stderr, "resource fuzz: %s mutant %ld took over %ld s\n", m_format.c_str(), m_index,
                             m_seconds);
                // The stuck reader is on the main thread and cannot be stopped from here, so the
                // whole process ends, and with it the tests that were still to run. With
                // RESOURCE_FUZZ_SAVE set, the mutant is already on disk.
                std::abort();
            }
        }
    }

    std::string m_format;
    long m_seconds;
    // Guards m_done, m_index and m_started, which both threads use. The format and the limit are
    // set before the thread starts and do not change after that.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    // -1 means that no mutant has been started, and watch then leaves m_started alone.
    long m_index = -1;
    std::chrono::steady_clock::time_point m_started;
    std::thread m_thread;
};

// The setting shared by all the tests: a 64x64 paused director, a temporary folder with the files
// the seeds refer to, and one running scene that takes the nodes made from a mutant. Each test
// calls fuzz with its seeds and a function that loads one file and uses the result.
class ResourceFuzzTest : public PausedDirectorTest {
protected:
    ResourceFuzzTest() : PausedDirectorTest(64, 64) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        // The seeds name sheet.png, frames.plist and tiles.tsx without a folder, so these must
        // exist before the first mutant is read. Without them even the unchanged seeds could be
        // refused.
        dir = render_test::makeTempDir("fuzz");
        render_test::writeFile(dir + "/sheet.png", sheetPng());
        writeText("frames.plist", spriteFramePlists()[0]);
        writeText("tiles.tsx", kTileset);
        // The file utilities are shared by the whole process, so the old paths are kept here for
        // TearDown to put back.
        m_searchPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        // The temporary folder comes first, so that its files win over samples of the same name.
        CCFileUtils::sharedFileUtils()->setSearchPaths({dir + "/", SAMPLE_RESOURCES_DIR "/"});
        scene = CCScene::create();
        // create gives an autoreleased object. The fixture uses the scene until TearDown, so it
        // holds a reference of its own.
        scene->retain();
        director->runWithScene(scene);
        // The director takes up a new scene when it draws the next frame. After this one the scene
        // is running, and nodes added to it are entered, scheduled and drawn.
        frame();
    }

    // Undoes SetUp from the back: the caches and the scene go while the director is still there,
    // and the base class closes down last.
    void TearDown() override {
        purgeCaches();
        scene->release();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_searchPaths);
        PausedDirectorTest::TearDown();
    }

    // One plain colour is enough, since the tests check that reading holds up and not what is
    // drawn. The size is the one that the frame lists, maps and fonts here state for the sheet.
    static Bytes sheetPng() {
        return render_test::encodePng(32, 16, 4, render_test::solidPixels(32, 16, ccColor4B{200, 100, 50, 255}));
    }

    // Replaces a file of the same name in the test's folder, which is how TileDataFormsAgree
    // reuses one map file for its five forms.
    void writeText(const std::string& name, const std::string& text) {
        render_test::writeFile(dir + "/" + name, bytesOf(text));
    }

    // What a mutant leaves in the engine's caches goes before the next.
    void purgeCaches() {
        // The nodes go first, with their actions and schedules, so that they drop their textures
        // and frames before the caches are emptied. The caches have to be emptied because every
        // mutant of a run has the same path: an entry kept under it would answer for the next
        // mutant without its file being read.
        scene->removeAllChildrenWithCleanup(true);
        CCLabelBMFont::purgeCachedData();
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCArmatureDataManager::purge();
        AnimationDataManager::disposeAnimationDataManager();
        CCSGUIReader::purgeCCSGUIReader();
        // After the frame, font and armature caches, so that the references those held to textures
        // are gone by now.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        // The lines said once, so that each mutant's lines are said.
        CCLogOnceForgetAll();
    }

    // Mutants of the seeds, each written to name in the test's folder and
    // given to use, which says whether the reader took it; steps of the
    // scheduler and frames follow. pack, when given, packs each mutant (a
    // packed file whose content is mutated, not its packing).
    void fuzz(const std::string& format, const std::string& name, const std::vector<Bytes>& seeds,
              const std::vector<std::string>& nesting, const std::function<bool(const std::string&)>& use,
              const std::function<Bytes(const Bytes&)>& pack = nullptr) {
        // The settings are read from the environment on every call, so a test that calls fuzz
        // several times runs the full count for each format.
        const long seed = envNumber("RESOURCE_FUZZ_SEED", 1);
        const long count = envNumber("RESOURCE_FUZZ_COUNT", 16);
        const int length = static_cast<int>(envNumber("RESOURCE_FUZZ_LENGTH", 4));
        const char* save = std::getenv("RESOURCE_FUZZ_SAVE");
        // Used only in builds with the address checker; in others the attribute keeps the compiler
        // from warning.
        [[maybe_unused]] const bool leaks = envNumber("RESOURCE_FUZZ_LEAKS", 0) != 0;
        // Mixes the format's name into the seed. Each format thus gets its own sequence of
        // mutations, and the same seed and name give the same start whichever tests run before it.
        // A single format can be rerun alone with a filter and meets the same mutants.
        std::uint64_t mixed = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull;
        for (char c : format) mixed = (mixed ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        ResourceMutator mutator(mixed, nesting);
        // Lives until fuzz returns. The first lap starts at guard.start, so building the seeds is
        // not timed.
        HangGuard guard(format, envNumber("RESOURCE_FUZZ_HANG", 60));
        const std::string path = dir + "/" + name;
        long accepted = 0;
        std::size_t heapAt100 = 0;
        // The seeds themselves first: each must be read without a fault too.
        for (long i = 0; i < count + static_cast<long>(seeds.size()); ++i) {
            // Seeds and mutants share one index. With 3 seeds and a count of 16, i runs from 0 to
            // 18: 0 to 2 are the seeds as they are and 3 to 18 the mutants. The number in a
            // failure message is this index, not a count of mutants alone.
            const bool original = i < static_cast<long>(seeds.size());
            Bytes mutant =
                original ? seeds[static_cast<size_t>(i)] : mutator.mutate(seeds[mutator.below(seeds.size())], length);
            // Seeds are packed as well, so the check that each seed is read also covers the
            // packing function.
            if (pack) mutant = pack(mutant);
            // Saves the bytes after packing, exactly what the reader gets. The file is overwritten
            // each time, so after a crash it holds the mutant that was being read.
            if (save != nullptr && *save != '\0') {
                render_test::writeFile(std::string(save) + "/" + format + ".last", mutant);
            }
            render_test::writeFile(path, mutant);
            guard.start(i);
            // A pool for this mutant alone. The autoreleased objects that the reader makes collect
            // in it and go at the pop below, instead of staying until some outer pool is drained.
            CCPoolManager::sharedPoolManager()->push();
            const bool read = use(path);
            // A seed the reader refuses would leave every mutant of it untried.
            if (original) {
                // An expectation and not an assertion: the other seeds and the mutants still run
                // after one seed was refused.
                EXPECT_TRUE(read) << format << " seed " << i << " was not read";
            }
            // Seeds are left out, so that the closing line compares like with like: mutants read
            // out of mutants made.
            if (read && !original) ++accepted;
            // Three frames of 0.25 s move the game on by 0.75 s, which draws the new nodes and
            // steps their actions, emitters and armatures through the scheduler.
            for (int f = 0; f < 3; ++f) frame(0.25f);
            // Before the pop: once the scene and the caches have let go, the pool holds the last
            // references of the autoreleased objects, and the pop frees them. The leak check and
            // the heap count below come after both, so they see what really stayed.
            purgeCaches();
            CCPoolManager::sharedPoolManager()->pop();
            // Stops at a fatal failure recorded while the mutant was used, since what follows
            // would only bury it.
            if (HasFatalFailure()) return;
#if defined(__SANITIZE_ADDRESS__)
            if (leaks) {
                // The recoverable check returns non-zero when it finds a leak and lets the process
                // go on, so the leak becomes a test failure that names the mutant. The assertion
                // returns from fuzz at the first one.
                ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << format << " mutant " << i << " leaked";
            }
            // The index counts the seeds too. A run that ends before it leaves heapAt100 at 0, and
            // no growth is printed; the default count of 16 never gets here.
            if (i == 100) heapAt100 = __sanitizer_get_current_allocated_bytes();
#endif
        }
        std::printf("resource fuzz: %s: %ld mutants from seed %ld, %ld of them read\n", format.c_str(), count, seed,
                    accepted);
#if defined(__SANITIZE_ADDRESS__)
        // The two counts are made signed before they are subtracted, because the heap may also
        // have shrunk, and an unsigned difference would wrap to a huge number.
        if (heapAt100 != 0) {
            std::printf("resource fuzz: %s: the heap grew by %lld bytes from mutant 100 on\n", format.c_str(),
                        static_cast<long long>(__sanitizer_get_current_allocated_bytes()) -
                            static_cast<long long>(heapAt100));
        }
#endif
    }

    // The folder without a closing slash; those who build a path from it add one.
    std::string dir;
    // Retained from SetUp to TearDown. purgeCaches empties it after each mutant but keeps the
    // scene itself.
    CCScene* scene = nullptr;

private:
    std::vector<std::string> m_searchPaths;
};

// Keeps the order, so that "seed 2" in a failure message is the third text of the list.
std::vector<Bytes> bytesOfAll(const std::vector<std::string>& texts) {
    std::vector<Bytes> out;
    for (const std::string& t : texts) out.push_back(bytesOf(t));
    return out;
}

// Reads the list, makes a sprite of each frame found, and then takes the file's frames out of the
// cache again.
TEST_F(ResourceFuzzTest, SpriteFramePropertyLists) {
    fuzz("frames-plist", "mutant.plist", bytesOfAll(spriteFramePlists()), kXmlNesting, [this](const std::string& path) {
        CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile(path.c_str());
        bool read = false;
        // The frames of all three layouts. One file holds only some of them (the format 2 seed
        // a.png and b.png, the format 3 seed c.png with its alias c2), so a single hit is enough
        // to count as read.
        for (const char* name : {"a.png", "b.png", "c.png", "c2", "d.png"}) {
            if (CCSpriteFrame* frame = cache->spriteFrameByName(name)) {
                read = true;
                if (CCSprite* sprite = CCSprite::createWithSpriteFrame(frame)) scene->addChild(sprite);
            }
        }
        // The sprites stay in the scene, so the frames after this draw them with their frames
        // already gone from the cache.
        cache->removeSpriteFramesFromFile(path.c_str());
        return read;
    });
}

// The frames come from an unchanged file, so a mutant can only go wrong in its animations or in
// how they refer to frames.
TEST_F(ResourceFuzzTest, AnimationPropertyLists) {
    fuzz("animations-plist", "mutant.plist", bytesOfAll(animationPlists()), kXmlNesting,
         [this](const std::string& path) {
             // The frames of the files that do not name their sheets.
             CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("frames.plist");
             CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
             cache->addAnimationsWithFile(path.c_str());
             bool read = false;
             // Each seed defines one of these two. A mutation that changes the name makes the
             // mutant count as not read, though it may have been parsed in full.
             for (const char* name : {"walk", "run"}) {
                 if (CCAnimation* animation = cache->animationByName(name)) {
                     read = true;
                     CCSprite* sprite = CCSprite::create("sheet.png");
                     scene->addChild(sprite);
                     // Only starts the animation. It is stepped by the frames that fuzz draws
                     // after this function returns.
                     sprite->runAction(CCAnimate::create(animation));
                 }
             }
             return read;
         });
}

TEST_F(ResourceFuzzTest, ParticlePropertyLists) {
    // The embedded texture is a PNG packed with gzip (window bits 31) and written as base64, so a
    // mutation of it can upset any of three decoders.
    const std::string embedded = render_test::base64(render_test::deflateBytes(sheetPng(), 31));
    fuzz("particles-plist", "mutant.plist", bytesOfAll(particlePlists(embedded)), kXmlNesting,
         [this](const std::string& path) {
             CCParticleSystemQuad* particles = CCParticleSystemQuad::create(path.c_str());
             if (particles == nullptr) return false;
             scene->addChild(particles);
             // A short step to give out the first particles, then one of 1.5 s, the longest life
             // the seed allows (1 + 0.5), so that those particles also die. The frames in fuzz
             // update the emitter further.
             particles->update(0.1f);
             particles->update(1.5f);
             return true;
         });
}

// What a game does with a map it loaded: every tile of the ground layer
// looked at, turned into a sprite, changed and removed; the objects read.
bool useMap(CCScene* scene, CCTMXTiledMap* map) {
    if (map == nullptr) return false;
    scene->addChild(map);
    // A mutation may have renamed or dropped the layer. The map then still counts as read and is
    // drawn without this part.
    if (CCTMXLayer* layer = map->layerNamed("ground")) {
        const CCSize size = layer->getLayerSize();
        // Runs from one cell before the layer to one past it. For a 2x2 layer that is -1 to 2 each
        // way, 16 cells of which 4 are inside. The second bound stops at the edge of a smaller
        // layer, and the fixed one keeps a mutant that claims a huge size from taking long.
        for (int x = -1; x <= 2 && x <= size.width; ++x) {
            for (int y = -1; y <= 2 && y <= size.height; ++y) {
                const CCPoint at(static_cast<float>(x), static_cast<float>(y));
                // Starts as a flag and not as 0, so that a lookup which leaves it untouched hands
                // a flip on to setTileGID.
                ccTMXTileFlags flags = kCCTMXTileHorizontalFlag;
                const unsigned int gid = layer->tileGIDAt(at, &flags);
                layer->positionAt(at);
                layer->tileAt(at);
                // The next tile number takes in the edges: an empty cell (0) gets the first tile,
                // and the last tile of the sheet, 8, becomes 9, which the tileset does not have.
                layer->setTileGID(gid + 1, at, flags);
                // Removes the tiles in a chequered pattern, so that some cells are emptied and
                // others keep their changed tile for the frames drawn later. A negative odd sum
                // gives -1 and not 0, so the pattern also holds left of and above the map.
                if ((x + y) % 2 == 0) layer->removeTileAt(at);
            }
        }
    }
    // Only the first of the seed maps has this group. The results are dropped, as the lookups
    // themselves are what is tried.
    if (CCTMXObjectGroup* group = map->objectGroupNamed("things")) {
        group->objectNamed("o");
        group->propertyNamed("k");
    }
    return true;
}

// Mutates the map text as a whole. The encoded tile data is part of that text, but a change in it
// mostly ends in a decoding error, which is why TileMapData mutates the numbers before they are
// packed.
TEST_F(ResourceFuzzTest, TileMaps) {
    fuzz("tmx", "mutant.tmx", bytesOfAll(tileMaps()), kXmlNesting, [this](const std::string& path) {
        return useMap(scene, CCTMXTiledMap::create(path.c_str()));
    });
}

// The tile data itself mutated, then packed as a map saves it.
TEST_F(ResourceFuzzTest, TileMapData) {
    // The four cells with both flips among them: 0x40000002 is tile 2 flipped vertically,
    // 0x80000003 tile 3 flipped horizontally. These 16 bytes are the whole seed.
    const Bytes gids = render_test::le32({1, 0x40000002u, 0x80000003u, 5});
    const std::string map = tileMaps().front();
    // open and close bound the data element, and the 7 is the length of its end tag. Everything
    // outside them is kept as it is, so the map around the mutated data stays well formed.
    const size_t open = map.find("<data");
    const size_t close = map.find("</data>") + 7;
    for (const char* compression : {"", "zlib", "gzip"}) {
        const std::string form = compression;
        // The name differs by compression, so each form gets a mutation sequence of its own. There
        // are no nesting fragments, as the seed is binary.
        fuzz(std::string("tile-data-") + (form.empty() ? "plain" : compression), "mutant.tmx", {gids}, {},
             [this](const std::string& path) { return useMap(scene, CCTMXTiledMap::create(path.c_str())); },
             [&](const Bytes& data) {
                 // Packs the mutated numbers correctly, so that the decoder accepts them and the
                 // damage arrives at the layer itself. With "zlib" the element becomes a data tag
                 // with base64 encoding and zlib compression; with the empty name it has no
                 // compression attribute, and the bytes are only base64.
                 Bytes packed = data;
                 if (form == "zlib") packed = render_test::deflateBytes(data, 15);
                 if (form == "gzip") packed = render_test::gzipBytes(data);
                 const std::string element = "<data encoding=\"base64\"" +
                                             (form.empty() ? std::string() : " compression=\"" + form + "\"") +
                                             ">" + render_test::base64(packed) + "</data>";
                 return bytesOf(map.substr(0, open) + element + map.substr(close));
             });
    }
}

// The tiles of a map as a game sees them: per cell of the ground layer its
// GID and flips, or that there is no such layer.
std::string groundTiles(CCTMXTiledMap* map) {
    // Both refusals contain "no ", which TileDataFormsAgree searches for. The text for tiles has
    // only digits, slashes and spaces, so the two cannot be mixed up.
    if (map == nullptr) return "no map";
    CCTMXLayer* layer = map->layerNamed("ground");
    if (layer == nullptr) return "no layer";
    std::string out;
    // Four cells, row by row, which is the size that the map states for its layer. This test
    // changes only the GIDs, so that size holds for every mutant.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            // Starts non-zero so that a lookup which does not set the flags shows up in the text.
            // A cell with GID 5 and no flips adds "5/0 ".
            ccTMXTileFlags flags = kCCTMXTileHorizontalFlag;
            const unsigned int gid = layer->tileGIDAt(CCPoint(static_cast<float>(x), static_cast<float>(y)), &flags);
            out += std::to_string(gid) + "/" + std::to_string(static_cast<unsigned int>(flags)) + " ";
        }
    }
    return out;
}

// Mutated GIDs saved in every form of the map editor: each form must give the
// same tiles, or refuse the layer alike.
TEST_F(ResourceFuzzTest, TileDataFormsAgree) {
    const std::string map = tileMaps().front();
    const size_t open = map.find("<data");
    const size_t close = map.find("</data>") + 7;
    // The engine never sees gids.bin. It is only the form in which the mutated numbers arrive
    // here, and the function below builds the maps from it.
    fuzz("tile-data-forms", "gids.bin", {render_test::le32({1, 0x40000002u, 0x80000003u, 5})}, {},
         [&](const std::string& path) {
             const Bytes bytes = readBytes(path);
             std::vector<uint32_t> gids;
             // Takes whole groups of four bytes and drops up to three left at the end: 18 bytes
             // give 4 numbers. The low byte comes first, so 03 00 00 80 is 0x80000003.
             for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
                 gids.push_back(static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                                static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24);
             }
             // Encoded again from the numbers, not taken from the file, so that all the forms hold
             // the same cells even when bytes were dropped. There may be more or fewer than four,
             // or none.
             const Bytes raw = render_test::le32(gids);
             std::string csv, tiles;
             for (size_t i = 0; i < gids.size(); ++i) {
                 csv += (i == 0 ? "" : ",") + std::to_string(gids[i]);
                 tiles += "<tile gid=\"" + std::to_string(gids[i]) + "\"/>";
             }
             // The csv form stands first because the loop takes the first result as the one to
             // compare with, and the failure message says so.
             const std::pair<const char*, std::string> forms[] = {
                 {"csv", "<data encoding=\"csv\">" + csv + "</data>"},
                 {"tile elements", "<data>" + tiles + "</data>"},
                 {"base64", "<data encoding=\"base64\">" + render_test::base64(raw) + "</data>"},
                 {"zlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                              render_test::base64(render_test::deflateBytes(raw, 15)) + "</data>"},
                 {"gzip", "<data encoding=\"base64\" compression=\"gzip\">" +
                              render_test::base64(render_test::gzipBytes(raw)) + "</data>"}};
             // Empty means that nothing has been seen yet. groundTiles never returns an empty
             // string, so a refusal in the first form is kept as the reference too.
             std::string first;
             bool read = false;
             for (const auto& [form, element] : forms) {
                 writeText("form.tmx", map.substr(0, open) + element + map.substr(close));
                 CCTMXTiledMap* tiled = CCTMXTiledMap::create((dir + "/form.tmx").c_str());
                 const std::string seen = groundTiles(tiled);
                 // The maps of all the accepted forms are in the scene together and get drawn by
                 // the frames in fuzz.
                 if (tiled != nullptr) scene->addChild(tiled);
                 if (first.empty()) first = seen;
                 EXPECT_EQ(seen, first) << form << " differs from csv for GIDs " << csv;
                 // Keeps the answer of the last form. When the forms agree, it speaks for all of
                 // them.
                 read = seen.find("no ") == std::string::npos;
             }
             return read;
         });
}

// The map stays whole and only the tileset it points to is mutated. The mutant replaces the
// tiles.tsx written by the fixture, and the function loads map.tmx beside it instead of the path
// it is given.
TEST_F(ResourceFuzzTest, ExternalTilesets) {
    const std::string map = tileMaps().back();
    writeText("map.tmx", map);
    fuzz("tsx", "tiles.tsx", {bytesOf(kTileset)}, kXmlNesting, [this](const std::string&) {
        return useMap(scene, CCTMXTiledMap::create((dir + "/map.tmx").c_str()));
    });
}

TEST_F(ResourceFuzzTest, BitmapFonts) {
    fuzz("fnt", "mutant.fnt", {bytesOf(kFont)}, kTextNesting, [this](const std::string& path) {
        // The text has a line break, spaces and an accented letter (two bytes in UTF-8) that the
        // seed font does not define. The later calls lay the same label out again and again, each
        // on the data of the mutated font.
        CCLabelBMFont* label = CCLabelBMFont::create("ab W\nba\xC3\xA9", path.c_str(), 40, kCCTextAlignmentCenter);
        if (label == nullptr) return false;
        scene->addChild(label);
        label->setString("Wab ab");
        // Narrower than a single letter of the seed font, which is 8 wide, so no word fits on a
        // line. The next calls add right alignment, breaks inside words and an empty line.
        label->setWidth(5);
        label->setAlignment(kCCTextAlignmentRight);
        label->setLineBreakWithoutSpace(true);
        label->setString("abababab W W\n\nab");
        // A width of 0 takes the limit away, which leads back to the layout without wrapping.
        label->setWidth(0);
        return true;
    });
}

TEST_F(ResourceFuzzTest, CharacterMapPropertyLists) {
    // The 32x16 sheet holds eight 8x8 characters, and 48 is the code of "0", so the map covers "0"
    // to "7". The label's first text also has a space, code 32, which lies below the first
    // character.
    const std::string seed = plistOf(
        "<key>version</key><integer>1</integer><key>textureFilename</key><string>sheet.png</string>"
        "<key>itemWidth</key><integer>8</integer><key>itemHeight</key><integer>8</integer>"
        "<key>firstChar</key><integer>48</integer>\n");
    fuzz("charmap-plist", "mutant.plist", {bytesOf(seed)}, kXmlNesting, [this](const std::string& path) {
        CCLabelAtlas* label = CCLabelAtlas::create("0123 45", path.c_str());
        if (label == nullptr) return false;
        scene->addChild(label);
        label->setString("76543210");
        return true;
    });
}

// A TGA map whose red values name tiles of the sheet.
TEST_F(ResourceFuzzTest, TileMapAtlasImages) {
    Bytes cells;
    // Twelve cells with red values 0 to 8 and then 0 to 2. The sheet has eight tiles, so 8 points
    // one row below it even in the unchanged seed.
    for (int i = 0; i < 4 * 3; ++i) cells.insert(cells.end(), {static_cast<unsigned char>(i % 9), 0, 0, 255});
    const std::vector<Bytes> seeds = {render_test::encodeTga(4, 3, 4, cells)};
    fuzz("tile-atlas-tga", "mutant.tga", seeds, {}, [this](const std::string& path) {
        CCTileMapAtlas* atlas = CCTileMapAtlas::create("sheet.png", path.c_str(), 8, 8);
        if (atlas == nullptr) return false;
        scene->addChild(atlas);
        return true;
    });
}

// A screen of every widget kind the reader makes, with the options each
// reads, nine-piece images, scroll and page containers included.
std::string everyWidgetScreen() {
    // Builds one image entry, such as "normalData": {"path": "sheet.png", "resourceType": 0},
    // without a comma after it. Whoever joins entries has to put the commas in.
    auto image = [](const char* key, const char* file) {
        return std::string("\"") + key + "\": {\"path\": \"" + file + "\", \"resourceType\": 0}";
    };
    const std::string common =
        "\"x\": 10, \"y\": 12, \"width\": 30, \"height\": 20, \"ignoreSize\": false, \"tag\": 3, "
        "\"actiontag\": 7, \"touchAble\": true, \"scaleX\": 1.5, \"scaleY\": 0.5, \"rotation\": 30, "
        "\"visible\": true, \"ZOrder\": 2, \"opacity\": 200, \"colorR\": 255, \"colorG\": 128, \"colorB\": 0, "
        "\"anchorPointX\": 0.5, \"anchorPointY\": 0.5, \"flipX\": false, \"flipY\": true";
    const std::string caps = "\"capInsetsX\": 2, \"capInsetsY\": 2, \"capInsetsWidth\": 4, \"capInsetsHeight\": 4";
    // Builds one widget, with the kind as both its class and its name. Options are added after the
    // common ones and must not start with a comma; children is a list already joined by commas.
    // Both may be empty, which leaves the common options and an empty array.
    auto widget = [&](const char* kind, const std::string& options, const std::string& children = "") {
        return std::string("{\"classname\": \"") + kind + "\", \"options\": {\"name\": \"" + kind + "\", " +
               common + (options.empty() ? "" : ", " + options) + "}, \"children\": [" + children + "]}";
    };
    // One widget of each kind that holds no others, joined without a comma at the end. The text
    // must stay valid JSON, because fuzz reports a seed that is refused.
    const std::string leaves =
        widget("Button", image("normalData", "sheet.png") + ", " + image("pressedData", "sheet.png") + ", " +
                             image("disabledData", "sheet.png") + ", \"scale9Enable\": true, \"scale9Width\": 40, "
                             "\"scale9Height\": 30, " + caps) + ",\n" +
        widget("TextButton", image("normalData", "sheet.png") + ", \"text\": \"Go\", \"textColorR\": 1, "
                             "\"textColorG\": 2, \"textColorB\": 3, \"fontSize\": 12, \"fontName\": \"\"") + ",\n" +
        widget("CheckBox", image("backGroundBoxData", "sheet.png") + ", " +
                               image("backGroundBoxSelectedData", "sheet.png") + ", " +
                               image("frontCrossData", "sheet.png") + ", " +
                               image("backGroundBoxDisabledData", "sheet.png") + ", " +
                               image("frontCrossDisabledData", "sheet.png")) + ",\n" +
        widget("Label", "\"touchScaleEnable\": true, \"text\": \"abc\", \"fontSize\": 10, \"fontName\": \"\"") + ",\n" +
        widget("TextArea", "\"text\": \"a b c d e\", \"fontSize\": 9, \"areaWidth\": 20, \"areaHeight\": 30, "
                           "\"hAlignment\": 1, \"vAlignment\": 2") + ",\n" +
        widget("LabelAtlas", image("charMapFileData", "sheet.png") + ", \"charMapFile\": \"sheet.png\", \"stringValue\": \"0123\", "
                             "\"itemWidth\": 8, \"itemHeight\": 8, \"startCharMap\": \"0\"") + ",\n" +
        widget("LoadingBar", image("textureData", "sheet.png") + ", \"direction\": 1, \"percent\": 40, " +
                             "\"scale9Enable\": true, " + caps) + ",\n" +
        widget("ImageView", image("fileNameData", "sheet.png") + ", \"scale9Enable\": true, \"scale9Width\": 50, "
                            "\"scale9Height\": 9, " + caps) + ",\n" +
        widget("TextField", "\"placeHolder\": \"name\", \"text\": \"x\", \"fontSize\": 11, \"fontName\": \"\", "
                            "\"touchSizeWidth\": 40, \"touchSizeHeight\": 20, \"maxLengthEnable\": true, "
                            "\"maxLength\": 5, \"passwordEnable\": true, \"passwordStyleText\": \"*\"") + ",\n" +
        widget("Slider", image("barFileNameData", "sheet.png") + ", \"barFileName\": \"sheet.png\", " + image("ballNormalData", "sheet.png") + ", " +
                         image("ballPressedData", "sheet.png") + ", " + image("ballDisabledData", "sheet.png") + ", " +
                         image("progressBarData", "sheet.png") + ", \"barTextureScale9Enable\": true, "
                         "\"length\": 60, \"percent\": 70, " + caps);
    // Background, gradient and clipping options that the panel and the containers derived from it
    // share.
    const std::string layout = "\"clipAble\": true, \"bgColorR\": 9, \"bgColorG\": 8, \"bgColorB\": 7, "
                               "\"bgStartColorR\": 1, \"bgStartColorG\": 2, \"bgStartColorB\": 3, "
                               "\"bgEndColorR\": 4, \"bgEndColorG\": 5, \"bgEndColorB\": 6, \"vectorX\": 0, "
                               "\"vectorY\": -1, \"bgColorOpacity\": 100, \"colorType\": 2, "
                               "\"backGroundScale9Enable\": true, " + image("backGroundImageData", "sheet.png") +
                               ", " + caps;
    // The leaves go into the scroll view, and the page view gets panels as its pages, one with a
    // label and one empty. This puts widgets up to four deep in the finished screen.
    const std::string containers =
        widget("ScrollView", layout + ", \"innerWidth\": 200, \"innerHeight\": 300, \"direction\": 1", leaves) +
        ",\n" + widget("DragPanel", layout + ", \"bounceEnable\": true, \"innerWidth\": 90, \"innerHeight\": 90",
                       widget("Panel", layout)) +
        ",\n" + widget("PageView", layout, widget("Panel", layout, widget("Label", "\"text\": \"p1\"")) + ", " +
                                                widget("Panel", layout));
    return "{\"designWidth\": 64, \"designHeight\": 64, \"version\": \"1.0.0.0\", \"textures\": [], "
           "\"widgetTree\": " + widget("Panel", layout, containers) + "}\n";
}

TEST_F(ResourceFuzzTest, GuiScreens) {
    // A real screen from the samples beside the built one. The assertion comes before fuzz, so a
    // samples folder that is not found fails as such and not as a refused seed.
    const Bytes sample = readBytes(SAMPLE_RESOURCES_DIR "/layouts/options.json");
    ASSERT_FALSE(sample.empty());
    fuzz("gui-json", "mutant.json", {sample, bytesOf(everyWidgetScreen())}, kJsonNesting, [this](const std::string& path) {
        UIWidget* widget = CCSGUIReader::shareReader()->widgetFromJsonFile(path.c_str());
        if (widget == nullptr) return false;
        UILayer* layer = UILayer::create();
        // The layer and the scene take the widget over, so it is laid out and drawn in the frames
        // that follow and goes when the scene is emptied.
        layer->addWidget(widget);
        scene->addChild(layer);
        return true;
    });
}

// The armature runs every movement its data holds (the first few), a few
// steps each. False when there is no such armature.
bool playArmature(CCScene* scene, const char* name) {
    CCArmature* armature = CCArmature::create(name);
    if (armature == nullptr) return false;
    scene->addChild(armature);
    CCArmatureAnimation* animation = armature->getAnimation();
    const int movements = animation->getMovementCount();
    // The count comes from the mutated data, so it is capped: at most 4 movements of 4 steps of
    // 0.3 s, or 1.2 s each. A count of 0 plays nothing, and the armature still counts as made.
    for (int m = 0; m < movements && m < 4; ++m) {
        animation->playByIndex(m);
        for (int s = 0; s < 4; ++s) armature->update(0.3f);
        armature->boundingBox();
    }
    return true;
}

TEST_F(ResourceFuzzTest, ArmatureJson) {
    const Bytes sample = readBytes(SAMPLE_RESOURCES_DIR "/armature/walker.json");
    ASSERT_FALSE(sample.empty());
    // The JSON seed lists hero.json under config_file_path. The sheet that belongs to it has the
    // same base name, so both hero.plist and hero.png are put into the folder.
    writeText("hero.plist", spriteFramePlists()[0]);
    render_test::writeFile(dir + "/hero.png", sheetPng());
    // For the particle display of the seed's body bone. Only the first, gravity list is used, and
    // it has no embedded image, so the empty argument never reaches the file.
    writeText("fire.plist", particlePlists("")[0]);
    fuzz("armature-json", "mutant.json", {sample, bytesOf(kArmatureJson)}, kJsonNesting,
         [this](const std::string& path) {
             // The export names its own sheets (config_file_path); the sample's
             // is given.
             CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
             manager->addArmatureFileInfo(path.c_str());
             manager->addSpriteFrameFromFile("armature/walker.plist", "armature/walker.png");
             // Both are played before the results are joined. Inside the || itself, a walker that
             // works would keep hero from being played. Each seed holds one of the two, so either
             // name counts as read.
             const bool walker = playArmature(scene, "walker");
             const bool hero = playArmature(scene, "hero");
             return walker || hero;
         });
}

// The same loader with an XML file. Here the sheet is passed by name, so sheet.png serves as the
// image and no hero.png is needed.
TEST_F(ResourceFuzzTest, ArmatureXml) {
    writeText("hero.plist", spriteFramePlists()[0]);
    fuzz("armature-xml", "mutant.xml", {bytesOf(kArmatureXml)}, kXmlNesting, [this](const std::string& path) {
        CCArmatureDataManager::sharedArmatureDataManager()->addArmatureFileInfo("sheet.png", "hero.plist",
                                                                                path.c_str());
        return playArmature(scene, "hero");
    });
}

TEST_F(ResourceFuzzTest, FrameAnimationFiles) {
    const Bytes sample = readBytes(SAMPLE_RESOURCES_DIR "/anims/spark.anim");
    ASSERT_FALSE(sample.empty());
    fuzz("anim", "mutant.anim", {sample}, {}, [this](const std::string& path) {
        CCNode* parent = CCNode::create();
        scene->addChild(parent);
        Animation* animation = Animation::create(path.c_str(), parent);
        if (animation == nullptr) return false;
        animation->startWithTarget(parent);
        // Steps the animation by hand over its whole course, where 0 is the start and 1 the end.
        // It is never handed to the scheduler, so it has to be started and stopped here too.
        for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) animation->update(t);
        animation->stop();
        return true;
    });
}

TEST_F(ResourceFuzzTest, JsonCommands) {
    // Each seed carries a non-zero type, since 0 counts as not read. Between them they have
    // escapes, a surrogate pair, nested values, an exponent and a negative fraction as the type.
    const std::vector<std::string> commands = {
        R"({"type":1})", R"({"type":3,"value":[1,2.5,"x",{"a":null}],"name":"\u00e9\ud83d\ude00"})",
        R"({"a":{"b":[true,false,null]},"type":5e0})", R"({"type":2,"list":[{"type":9}]})",
        R"({"type":-7.9,"text":"a\"b\\c\n"})"};
    fuzz("json-command", "mutant.json", bytesOfAll(commands), kJsonNesting, [](const std::string& path) {
        Bytes text = readBytes(path);
        // The functions below take C strings, and bytes read from a file have no closing zero. It
        // also makes an empty mutant a valid empty string.
        text.push_back(0);
        const char* json = reinterpret_cast<const char*>(text.data());
        const int type = jsonCommandType(json);
        CommonApi::syncRequest(json);
        // Takes the whole length less the added zero. A zero that a mutation put in the middle
        // ends the text early for the two calls above, but is passed on here.
        jsonQuoted(std::string(json, text.size() - 1));
        return type != 0;
    });
}

TEST_F(ResourceFuzzTest, Images) {
    const Bytes pixels = render_test::solidPixels(8, 6, ccColor4B{10, 20, 30, 128});
    Bytes rgb;
    // Drops the fourth byte of each pixel, 192 bytes down to 144, for the encoders that are given
    // colour without alpha.
    for (size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
    const std::vector<Bytes> seeds = {render_test::encodePng(8, 6, 4, pixels), render_test::encodePng(8, 6, 3, rgb),
                                      render_test::encodeJpeg(8, 6, rgb),      render_test::encodeTga(8, 6, 4, pixels),
                                      render_test::encodeTiff(8, 6, 4, pixels), render_test::encodeWebp(8, 6, pixels)};
    // The ending .img names no format and none is passed along, so each of the six seeds has to be
    // recognised by its content.
    fuzz("image", "mutant.img", seeds, {}, [this](const std::string& path) {
        Bytes data = readBytes(path);
        // Made with new, so this function owns one reference and must release it on each path,
        // whether the image was read or not.
        CCImage* image = new CCImage();
        const bool read = image->initWithImageData(data.data(), static_cast<int>(data.size()));
        if (read) {
            CCTexture2D* texture = new CCTexture2D();
            if (texture->initWithImage(image)) {
                // The sprite in the scene keeps its own reference to the texture. The release
                // below gives up only the one from new, so the texture lasts until the scene is
                // emptied.
                if (CCSprite* sprite = CCSprite::createWithTexture(texture)) scene->addChild(sprite);
            }
            texture->release();
        }
        image->release();
        // And by name, as sprites load them.
        if (CCSprite* sprite = CCSprite::create(path.c_str())) scene->addChild(sprite);
        return read;
    });
}

// 4x4 textures of two levels, plain and packed, by the names that pick their readers.
TEST_F(ResourceFuzzTest, PackedTextures) {
    // 16 texels for the 4x4 level and 4 for the 2x2 one, four bytes each: 80 bytes. The red value
    // ends at 19 * 12 = 228, so it still fits a byte.
    Bytes levels;
    for (int i = 0; i < 16 + 4; ++i) levels.insert(levels.end(), {static_cast<unsigned char>(i * 12), 40, 80, 255});
    Bytes v2;
    render_test::putPvrV2Header(v2, 0x12, 4, 4, 2, static_cast<uint32_t>(levels.size()), 0xFF);
    v2.insert(v2.end(), levels.begin(), levels.end());
    Bytes v3;
    render_test::putPvrV3Header(v3, 0, 0x61626772, 0x08080808, 4, 4, 2, 8);
    // Eight bytes of metadata between the header and the levels. The count has to match the last
    // argument of the header call, or the levels would be looked for in the wrong place.
    v3.insert(v3.end(), 8, 0xAB);
    v3.insert(v3.end(), levels.begin(), levels.end());
    const struct {
        const char* format;
        const char* name;
        std::vector<Bytes> seeds;
        // A null pointer means that the seeds are used as they are, since it turns into an empty
        // function that fuzz skips. The ccz and gz seeds are thus damaged in their packing, while
        // the two "in" cases damage the texture and pack it whole, so that the damage gets past
        // the unpacking.
        Bytes (*pack)(const Bytes&);
    } kCases[] = {{"pvr", "mutant.pvr", {v2, v3}, nullptr},
                  {"pvr-ccz", "mutant.pvr.ccz", {render_test::cczBytes(v2), render_test::cczBytes(v3)}, nullptr},
                  {"pvr-gz", "mutant.pvr.gz", {render_test::gzipBytes(v2), render_test::gzipBytes(v3)}, nullptr},
                  {"pvr-in-ccz", "mutant.pvr.ccz", {v2, v3}, render_test::cczBytes},
                  {"pvr-in-gz", "mutant.pvr.gz", {v2, v3}, render_test::gzipBytes}};
    for (const auto& c : kCases) {
        fuzz(c.format, c.name, c.seeds, {}, [this](const std::string& path) {
            // The cache picks the reader by the name, which is why the cases differ in their file
            // endings. It also keeps the texture under that path until purgeCaches.
            CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
            if (texture == nullptr) return false;
            if (CCSprite* sprite = CCSprite::createWithTexture(texture)) scene->addChild(sprite);
            return true;
        }, c.pack);
    }
}

TEST_F(ResourceFuzzTest, UpdatePackages) {
    const Bytes seed = packageZip(dir);
    ASSERT_FALSE(seed.empty());
    const std::string dest = dir + "/unpacked";
    fuzz("zip", "mutant.zip", {seed}, {}, [&dest](const std::string& path) {
        // Starts each mutant with an empty folder, so that files unpacked from the one before
        // cannot stand in for files this one lacks.
        std::filesystem::remove_all(dest);
        std::filesystem::create_directory(dest);
        // The engine reads single members of a package too.
        for (const char* member : {"script/Main.lua", "res/a.txt", "version.txt", "res/"}) {
            unsigned long size = 0;
            unsigned char* data = CCFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), member, &size);
            // The buffer belongs to the caller. A member that is not found may give null, which
            // delete[] accepts; "res/" is asked for as well because it is a folder and has no
            // content.
            delete[] data;
        }
        std::string error;
        // The checksum is taken from the mutant itself, so it matches and the installer goes on to
        // unpack the damaged archive. With the seed's checksum, the mutants would fail the
        // comparison instead.
        return PackageInstaller::install(path, PackageInstaller::sha256OfFile(path), dest, &error);
    });
}

}  // namespace
