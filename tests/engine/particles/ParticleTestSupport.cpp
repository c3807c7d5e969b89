// ParticleTestSupport.cpp: property-list writing, encoders and the particle fixture.
#include "ParticleTestSupport.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "director/CCDirector.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace particle_test {

// Builds the inputs that particle tests feed to the engine, as property-list text, compressed
// bytes and files, and brackets each test with engine state that is put back afterwards. SetUp
// creates the folder held in dir and puts it on the search paths, so writeText and writeBytes need
// it to have run. TearDown clears scheduled updates, restores the saved paths and deletes the
// folder. Keys come out in map order and their text is not escaped, so callers pass XML-ready
// strings.
std::string plist(const Keys& keys) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [key, value] : keys) {
        out += "<key>" + key + "</key>";
        // The prefix picks the element and is cut off: "real:1.5" becomes <real>1.5</real>.
        if (value.rfind("real:", 0) == 0) {
            out += "<real>" + value.substr(5) + "</real>\n";
        } else if (value.rfind("raw:", 0) == 0) {
            out += value.substr(4) + "\n";
        } else {
            out += "<string>" + value + "</string>\n";
        }
    }
    return out + "</dict></plist>\n";
}

namespace {

std::vector<unsigned char> deflateWith(const std::vector<unsigned char>& bytes, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY),
              Z_OK);
    // The output must hold the whole stream, because deflate is called just once and Z_FINISH
    // returns Z_STREAM_END only if everything fitted.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the buffer from its upper bound to the bytes really written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::vector<unsigned char> zlibCompress(const std::vector<unsigned char>& bytes) {
    return deflateWith(bytes, 15);
}

std::vector<unsigned char> gzipCompress(const std::vector<unsigned char>& bytes) {
    // In zlib, adding 16 to the window bits selects a gzip wrapper instead of the zlib one; the
    // window stays at 15 bits.
    return deflateWith(bytes, 15 + 16);
}

// Averages two opposite corners, which also holds for a rotated quad: (28, 28) and (36, 36) give
// (32, 32).
CCPoint quadCentre(const ccV3F_C4B_T2F_Quad& quad) {
    return CCPoint((quad.bl.vertices.x + quad.tr.vertices.x) / 2,
                   (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
}

}  // namespace particle_test

void ParticleTest::SetUp() {
    RenderTest::SetUp();
    dir = render_test::makeTempDir("particles");
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Saved before the folder is added, so that TearDown restores a list without it.
    m_savedPaths = files->getSearchPaths();
    files->addSearchPath(dir.c_str());
    // A fixed seed gives every test the same rand() sequence.
    srand(1);
}

void ParticleTest::TearDown() {
    // Particle systems schedule their update at priority 1 and the scheduler
    // keeps them; nothing else here is scheduled that high.
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllWithMinPriority(1);
    CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
    RenderTest::TearDown();
    // With an error code, remove_all reports a failed deletion there instead of throwing, so
    // leftovers don't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

CCParticleSystemQuad* ParticleTest::makeSystem(unsigned int count, float rate, float life) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    EXPECT_TRUE(system->initWithTotalParticles(count));
    // The autorelease pool takes over the reference from new; a caller keeping the system past the
    // pool's next drain must retain it.
    system->autorelease();
    system->setEmissionRate(rate);
    system->setLife(life);
    system->setStartSize(8);
    // This marker keeps each particle at its start size of 8 for life.
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    system->setDuration(kCCParticleDurationInfinity);
    system->setStartColor(ccc4f(1, 1, 1, 1));
    system->setEndColor(ccc4f(1, 1, 1, 1));
    system->setPosition(CCPoint(32, 32));
    return system;
}

CCTexture2D* ParticleTest::solidTexture(ccColor4B color, int size) {
    const render_test::Bytes pixels = render_test::solidPixels(size, size, color);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888,
                          static_cast<unsigned int>(size), static_cast<unsigned int>(size),
                          CCSize(static_cast<float>(size), static_cast<float>(size)));
    texture->autorelease();
    return texture;
}

std::string ParticleTest::writeText(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps line endings as given, and the temporary stream closes the file before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ParticleTest::writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir + "/" + name;
    // The name may contain subfolders, which must exist before the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    render_test::writeFile(path, bytes);
    return path;
}
