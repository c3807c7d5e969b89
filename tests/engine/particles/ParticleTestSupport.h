// ParticleTestSupport.h: particle systems set up for exact steps, particle files
// written as property lists, and the fixture the particle tests share (a GL context
// from the rendering tests, a fresh temporary folder on the search paths).
#ifndef TESTS_ENGINE_PARTICLES_PARTICLETESTSUPPORT_H
#define TESTS_ENGINE_PARTICLES_PARTICLETESTSUPPORT_H

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "particle_nodes/CCParticleSystemQuad.h"
#include "support/PackedFileBytes.h"
#include "support/RenderTestSupport.h"

// Points compare within FLT_EPSILON, as the engine's equals does.
inline bool operator==(const CCPoint& a, const CCPoint& b) { return a.equals(b); }
inline void PrintTo(const CCPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace particle_test {

using Keys = std::map<std::string, std::string>;

// A particle property list with the keys as <string> values (numbers arrive as
// text anyway); "<real>" values can be given as "real:1.5", and any value
// element as it stands as "raw:<integer>3</integer>".
std::string plist(const Keys& keys);

using render_test::base64;
std::vector<unsigned char> zlibCompress(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> gzipCompress(const std::vector<unsigned char>& bytes);

// The centre of a quad.
CCPoint quadCentre(const ccV3F_C4B_T2F_Quad& quad);

// How many values of rand() a call used: the sequence is seeded, f runs, and the
// next value is looked up in the seeded sequence.
template <typename F>
int randomDraws(F f) {
    srand(4321);
    std::vector<int> sequence;
    for (int i = 0; i < 64; ++i) sequence.push_back(rand());
    srand(4321);
    f();
    const int next = rand();
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == next) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace particle_test

class ParticleTest : public RenderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A standalone quad system of `count` particles that emits `rate` per second,
    // each living `life` seconds, size 8, opaque white, not moving, at (32, 32).
    CCParticleSystemQuad* makeSystem(unsigned int count, float rate = 1000, float life = 10);

    // A texture of one colour (not premultiplied), size x size pixels.
    CCTexture2D* solidTexture(ccColor4B color, int size = 4);

    std::string writeText(const std::string& name, const std::string& text);
    std::string writeBytes(const std::string& name, const std::vector<unsigned char>& bytes);

    std::string dir;

private:
    std::vector<std::string> m_savedPaths;
};

#endif  // TESTS_ENGINE_PARTICLES_PARTICLETESTSUPPORT_H
