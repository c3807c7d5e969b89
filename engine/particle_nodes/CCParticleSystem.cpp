// CCParticleSystem.cpp: emission, the per-frame particle step and the particle
// file reader.
#include "particle_nodes/CCParticleSystem.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCPointExtension.h"
#include "base/CCString.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "support/base64.h"
#include "support/ccLogOnce.h"
#include "support/ccNumberText.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Runs a pool of particles in one array whose first m_uParticleCount records are the live ones. An
// init call comes first: it allocates the records and schedules update(), and initWithFile goes on
// to fill the settings through initWithDictionary and loadTexture. Each update() emits into the
// first free slot, then ages and moves the live records, hands the survivors to
// updateQuadWithParticle, and fills a dead record's slot from the end of the live run. In a batch,
// atlasIndex pairs each record with one quad of the system's run, and that pairing must stay one
// to one.
static_assert(sizeof(tCCParticle) == 104, "particle records are 104 bytes");
// update() closes gaps by plain struct assignment, and no constructor ever runs on a calloc'd
// record, so a member with its own constructor or copy would break both.
static_assert(std::is_trivially_copyable<tCCParticle>::value,
              "particle records are zeroed with calloc and moved by assignment");

namespace {

// The settings hold angles in degrees. cosf and sinf need radians, so initParticle converts the
// emission angle and the radius mode's angular speed once, at birth.
const float kDegreesToRadians = 0.017453292f;
const float kRadiansToDegrees = 57.29578f;

// An image embedded in a particle file inflates to at most this: enough for an
// uncompressed 2048 x 2048 RGBA image, and a bound on what a hostile file can
// make us allocate.
const unsigned int kMaxEmbeddedImageBytes = 16u * 1024u * 1024u;

// The cache key of an embedded image that no texture file names: taken from
// the encoded text, so that every system made from the same file (or from the
// same image) shares one texture. The characters ':' and '<' keep it clear of
// any file name the cache resolves.
std::string embeddedImageKey(const char* data, size_t length) {
    // The hash starts from a fixed value, so equal text gives an equal key in every run. The
    // length is put into the key as well, so two texts must agree in both hash and length to share
    // a texture.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; i < length; ++i) {
        // The cast to unsigned char matters: where char is signed, a byte above 127 would be
        // sign-extended and flip the upper bits of the hash too.
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    // The longest key takes 16 characters of prefix, 16 hex digits, a colon, up to 20 digits of
    // length, the closing bracket and the terminator: 55 bytes, so 64 hold it.
    char key[64];
    std::snprintf(key, sizeof(key), "<embedded image:%016llx:%zu>",
                  static_cast<unsigned long long>(hash), length);
    return key;
}

// A uniform value in [-1, 1) from the process-wide rand sequence (never seeded here).
inline float randomMinus1To1() {
    // rand() is scaled by 2 to the power 31, doubled and shifted down by one: 0 gives -1 and
    // 1073741824 gives 0. Each call takes one step of the shared sequence, so adding or dropping a
    // call changes the values that all later callers see.
    return 2.0f * (static_cast<float>(rand()) / 2147483648.0f) - 1.0f;
}

// Reads the values of a particle file. Particle files arrive with hot updates,
// so a number that is not finite, does not fit, or names nothing is refused: the
// first such key is remembered and the load fails with one log line naming it.
// An absent key reads as the empty text (0, false, ""). What is read otherwise
// than written (a value that is no number, a key left out) is noted, to be
// said only when the file loads: a refused file gets its one line.
class FileValues {
public:
    // The dictionary is held as a bare pointer without a reference, so it must outlive this
    // reader.
    explicit FileValues(CCDictionary* dictionary) : m_dictionary(dictionary) {}

    const char* text(const char* key) { return m_dictionary->valueForKey(key)->getCString(); }

    // After a refusal it returns 0 and reading can go on. The caller may therefore read a whole
    // group of keys and test failed() once at its end, as long as it does not use the values
    // before that.
    float number(const char* key) {
        const char* s = text(key);
        if (*s == '\0') {
            noteAbsent(key);
            return 0;
        }
        const double value = ccReadReal(s);
        // The check is made on the double, before narrowing: 1e39 is finite as a double but above
        // FLT_MAX, and the cast to float would have no defined result.
        if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
            refuse(key, s);
            return 0;
        }
        if (!ccIsNumberText(s, false)) noteNotANumber(key, s, "a number", value);
        return static_cast<float>(value);
    }

    int integer(const char* key) {
        const char* s = text(key);
        if (*s == '\0') {
            noteAbsent(key);
            return 0;
        }
        // strtol reports overflow only by setting errno and never clears it, so a leftover ERANGE
        // from an earlier call would refuse a good value.
        errno = 0;
        const long value = std::strtol(s, nullptr, 10);
        // Where long has 64 bits, 4294967296 parses without ERANGE, so the int range is tested as
        // well. Where long has 32 bits, ERANGE alone catches it.
        if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
            refuse(key, s);
            return 0;
        }
        if (!ccIsNumberText(s, true)) noteNotANumber(key, s, "a whole number", static_cast<double>(value));
        // strtol stops at the first character that cannot continue the number, so "12.7" arrives
        // here as 12 and text without leading digits as 0.
        return static_cast<int>(value);
    }

    bool boolean(const char* key) {
        const CCString* value = m_dictionary->valueForKey(key);
        const std::string s = value->getCString();
        if (s.empty()) {
            // Empty text has two causes: the key is missing, which passes silently as false, or
            // the key exists but holds something without text, which is worth a note.
            if (m_dictionary->objectForKey(key) != nullptr) noteWrongKind(key, "true or false", "false");
        } else if (s != "1" && s != "0" && s != "true" && s != "false") {
            // The result comes from boolValue() in every case; the four spellings tested above
            // decide only whether a note is made.
            note("\"" + std::string(key) + "\" is \"" + shortened(s) + "\", not true or false; read as " +
                 (value->boolValue() ? "true" : "false"));
        }
        return value->boolValue();
    }

    // Remembers the first refused key.
    void refuse(const char* key, const char* value) {
        // The first refusal wins, so later calls for other keys are harmless. A follow-up check
        // that trips over the 0 returned for an already refused key cannot replace the real
        // culprit.
        if (!m_bad.empty()) return;
        m_bad = key;
        // Both the key and the value are copied, so the log line does not depend on how long the
        // caller's text lives.
        m_badValue = shortened(value);
    }

    bool failed() const { return !m_bad.empty(); }
    const char* badKey() const { return m_bad.c_str(); }
    const char* badValue() const { return m_badValue.c_str(); }

    // Notes are only collected here. Nothing reaches the log unless sayNotes runs, which
    // initWithDictionary calls as its last step before success.
    void note(const std::string& line) { m_notes.push_back(line); }

    // Says the notes of a file that loaded, and the keys it left out (one line:
    // a hand-written file may leave out what it wants as 0, but a key missing
    // by mistake shows only as particles that do not appear).
    void sayNotes(const char* file) const {
        CCDataFileLog log(std::string("CCParticleSystem: particle file ") + file);
        // The note goes in as an argument, not as the format: it quotes text from the file, and a
        // percent sign there would otherwise be taken as a conversion.
        for (const std::string& line : m_notes) log.say("%s", line.c_str());
        if (!m_absent.empty()) log.say("keys not given, read as 0: %s", m_absent.c_str());
    }

private:
    // A hostile value can be long; the log line shows its start.
    static std::string shortened(const std::string& value) {
        // At most 40 bytes are kept, followed by three dots, so the result is never longer than
        // 43.
        return value.size() > 40 ? value.substr(0, 40) + "..." : value;
    }

    void noteAbsent(const char* key) {
        // An object under the key means the key is present but has no text of its own, so it is
        // reported as the wrong kind and not listed among the keys left out.
        if (m_dictionary->objectForKey(key) != nullptr) {
            noteWrongKind(key, "a number", "0");
            return;
        }
        if (!m_absent.empty()) m_absent += ", ";
        m_absent += "\"" + std::string(key) + "\"";
    }

    void noteWrongKind(const char* key, const char* wanted, const char* readAs) {
        CCObject* object = m_dictionary->objectForKey(key);
        // dynamic_cast tells the containers apart. Whatever is neither a dictionary nor an array,
        // such as an empty string, is called "empty".
        const char* kind = dynamic_cast<CCDictionary*>(object) != nullptr ? "a dictionary"
                           : dynamic_cast<CCArray*>(object) != nullptr    ? "an array"
                                                                           : "empty";
        note("\"" + std::string(key) + "\" is " + kind + ", wanted " + wanted + "; read as " + readAs);
    }

    void noteNotANumber(const char* key, const char* s, const char* wanted, double readAs) {
        // With the point the file has, whatever locale a script set.
        const ccCNumbersScope cNumbers;
        char number[32];
        std::snprintf(number, sizeof(number), "%g", readAs);
        note("\"" + std::string(key) + "\" is \"" + shortened(s) + "\", not " + wanted + "; read as " + number);
    }

    CCDictionary* m_dictionary;
    std::string m_bad;
    std::string m_badValue;
    std::vector<std::string> m_notes;
    std::string m_absent;
};

}  // namespace

// With no records, a live count of 0 and an emission rate of 0, update() has nothing to emit or
// walk before an init call. m_uAllocatedParticles of 0 also makes addParticle and
// setTotalParticles turn down anything that needs records.
CCParticleSystem::CCParticleSystem()
    : m_fElapsed(0),
      m_tGravity(CCPointZero),
      m_fSpeed(0),
      m_fSpeedVar(0),
      m_fTangentialAccel(0),
      m_fTangentialAccelVar(0),
      m_fRadialAccel(0),
      m_fRadialAccelVar(0),
      m_bRotationIsDir(false),
      m_fStartRadius(0),
      m_fStartRadiusVar(0),
      m_fEndRadius(0),
      m_fEndRadiusVar(0),
      m_fRotatePerSecond(0),
      m_fRotatePerSecondVar(0),
      m_pParticles(nullptr),
      m_fEmitAccumulator(0),
      m_uCurrentParticleIndex(0),
      m_pBatchNode(nullptr),
      m_uAtlasIndex(0),
      m_uAllocatedParticles(0),
      m_bIsActive(true),
      m_uParticleCount(0),
      m_fDuration(0),
      m_tSourcePosition(CCPointZero),
      m_tPosVar(CCPointZero),
      m_fLife(0),
      m_fLifeVar(0),
      m_fAngle(0),
      m_fAngleVar(0),
      m_fStartSize(0),
      m_fStartSizeVar(0),
      m_fEndSize(0),
      m_fEndSizeVar(0),
      // Files and presets set the colours; a system built in code starts with
      // opaque white particles, so that it shows something once it emits.
      m_tStartColor{1, 1, 1, 1},
      m_tStartColorVar{0, 0, 0, 0},
      m_tEndColor{1, 1, 1, 1},
      m_tEndColorVar{0, 0, 0, 0},
      m_fStartSpin(0),
      m_fStartSpinVar(0),
      m_fEndSpin(0),
      m_fEndSpinVar(0),
      m_fEmissionRate(0),
      m_uTotalParticles(0),
      m_pTexture(nullptr),
      m_tBlendFunc{CC_BLEND_SRC, CC_BLEND_DST},
      m_bOpacityModifyRGB(false),
      m_ePositionType(kCCPositionTypeFree),
      m_bIsAutoRemoveOnFinish(false),
      m_nEmitterMode(kCCParticleModeGravity) {}

CCParticleSystem::~CCParticleSystem() {
    // The records come from calloc, so they go back with free. The texture is the one object this
    // class holds a reference to; the batch node is not retained and so is not released.
    free(m_pParticles);
    m_pParticles = nullptr;
    CC_SAFE_RELEASE(m_pTexture);
}

CCParticleSystem* CCParticleSystem::create(const char* plistFile) {
    CCParticleSystem* system = new CCParticleSystem();
    // initWithFile reports failure only through its return value, so the result is passed on
    // together with the new object.
    return particleSystemCreated(system, system->initWithFile(plistFile));
}

bool CCParticleSystem::init() { return initWithTotalParticles(150); }

// Replaces the record array and puts the general settings back to their defaults. Colours, sizes,
// speeds and the like are left alone, and so is the emission rate, which the caller has to set to
// suit the new count.
bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles) {
    if (numberOfParticles > kMaxParticles) {
        CCLogCall("CCParticleSystem: %u particles asked for, at most %u are possible",
              numberOfParticles, kMaxParticles);
        return false;
    }
    // A batched system owns a run of exactly its count in the batch's atlas.
    if (m_pBatchNode != nullptr && numberOfParticles != m_uTotalParticles) {
        CCLogCall("CCParticleSystem: a batched system cannot change its particle count");
        return false;
    }
    tCCParticle* particles = static_cast<tCCParticle*>(
        calloc(numberOfParticles ? numberOfParticles : 1, sizeof(tCCParticle)));
    // The new array is obtained before the old one is touched, so a failed allocation leaves the
    // system as it was.
    if (particles == nullptr) return false;
    // The live particles go; in a batch their quads must not stay drawn.
    if (m_pBatchNode != nullptr) {
        // This has to run before the free below, because the quad number of each live particle is
        // stored in the old records.
        for (unsigned int i = 0; i < m_uParticleCount; ++i) {
            m_pBatchNode->disableParticle(m_uAtlasIndex + m_pParticles[i].atlasIndex);
        }
    }
    free(m_pParticles);
    m_pParticles = particles;
    m_uTotalParticles = numberOfParticles;
    m_uAllocatedParticles = numberOfParticles;
    // The old records are gone: none of them may be walked as alive.
    m_uParticleCount = 0;
    m_uCurrentParticleIndex = 0;

    if (m_pBatchNode != nullptr) {
        // Pairs record i with quad i of the run again. calloc left every atlasIndex at 0, which
        // would send all particles to the same quad.
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) m_pParticles[i].atlasIndex = i;
    }
    m_bIsActive = true;
    // initWithDictionary calls this method before it reads the file's blend factors and emitter
    // type; the other way round, these defaults would overwrite them.
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    // The scheduler runs lower priorities first, so the system steps after nodes that update at
    // the default priority 0, and sees where they have moved it in this frame.
    scheduleUpdateWithPriority(1);
    return true;
}

bool CCParticleSystem::initWithFile(const char* plistFile) {
    if (plistFile == nullptr || *plistFile == '\0') {
        CCLog("CCParticleSystem: no particle file named");
        return false;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dictionary == nullptr) {
        // A scene may make its system every frame: the file is named once.
        CCLogCallOnce("CCParticleSystem: cannot read the particle file %s", plistFile);
        return false;
    }
    // Textures named by the file are looked for beside it, as the caller named it.
    const std::string name(plistFile);
    const size_t slash = name.rfind('/');
    // "fx/fire.plist" gives "fx/", with the slash kept so that a file name can simply be appended.
    // "fire.plist" gives an empty string.
    const std::string dirname = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    // The name is set only while the dictionary is being read, for fileForLog(). It is cleared on
    // success and on failure alike, so a later initWithDictionary call does not report a stale
    // file.
    m_sPlistFile = name;
    const bool ok = initWithDictionary(dictionary, dirname.c_str());
    m_sPlistFile.clear();
    // This loader hands the dictionary over with a reference that belongs to the caller, so it is
    // released here on both outcomes. It must come after initWithDictionary, which reads from it
    // throughout.
    dictionary->release();
    return ok;
}

const char* CCParticleSystem::fileForLog() const {
    return m_sPlistFile.empty() ? "(dictionary)" : m_sPlistFile.c_str();
}

// Reads the keys in groups and tests for a refusal after each, before a value from the group
// decides anything. A refusal after initWithTotalParticles returns false with new records in place
// and part of the settings already written.
bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary, const char* dirname) {
    if (dictionary == nullptr) {
        CCLog("CCParticleSystem: no particle dictionary");
        return false;
    }
    if (dirname == nullptr) dirname = "";
    FileValues in(dictionary);
    // Always returns false, so that the log line and the return fit into one statement at each
    // check. It reads the bad key from the reader and is only called when in.failed() is true.
    auto refused = [this, &in]() {
        CCLogCallOnce("CCParticleSystem: particle file %s refused: \"%s\" has the value \"%s\"", fileForLog(),
                      in.badKey(), in.badValue());
        return false;
    };

    const int maxParticles = in.integer("maxParticles");
    // The sign is tested before the cast to unsigned: -1 would turn into 4294967295 and be cut
    // down to kMaxParticles like an ordinary large request.
    if (!in.failed() && maxParticles < 0) in.refuse("maxParticles", in.text("maxParticles"));
    if (in.failed()) return refused();
    unsigned int count = static_cast<unsigned int>(maxParticles);
    if (count > kMaxParticles) {
        // Too many particles is not a reason to refuse: the file loads with the largest count, and
        // the note tells its author why fewer appear than were asked for.
        in.note("\"maxParticles\" asks for " + std::to_string(count) + " particles; " +
                std::to_string(kMaxParticles) + " are used");
        count = kMaxParticles;
    }
    // The allocation uses the checked count, and it resets the blend function and the emitter
    // mode, so it stands before the lines that read them.
    if (!initWithTotalParticles(count)) return false;

    m_fAngle = in.number("angle");
    m_fAngleVar = in.number("angleVariance");
    m_fDuration = in.number("duration");
    const int blendSource = in.integer("blendFuncSource");
    const int blendDestination = in.integer("blendFuncDestination");
    // The factors are tested here because a number can be well formed and still name no blend
    // factor. If the number itself was refused just before, that first refusal stays.
    if (!ccGLIsBlendFactor(static_cast<GLenum>(blendSource))) in.refuse("blendFuncSource", in.text("blendFuncSource"));
    if (!ccGLIsBlendFactor(static_cast<GLenum>(blendDestination))) {
        in.refuse("blendFuncDestination", in.text("blendFuncDestination"));
    }
    // Stored before loadTexture runs: setTexture calls updateBlendFunc, which looks at this pair
    // and may replace it to suit the texture.
    m_tBlendFunc.src = static_cast<GLenum>(blendSource);
    m_tBlendFunc.dst = static_cast<GLenum>(blendDestination);

    m_tStartColor.r = in.number("startColorRed");
    m_tStartColor.g = in.number("startColorGreen");
    m_tStartColor.b = in.number("startColorBlue");
    m_tStartColor.a = in.number("startColorAlpha");
    m_tStartColorVar.r = in.number("startColorVarianceRed");
    m_tStartColorVar.g = in.number("startColorVarianceGreen");
    m_tStartColorVar.b = in.number("startColorVarianceBlue");
    m_tStartColorVar.a = in.number("startColorVarianceAlpha");
    m_tEndColor.r = in.number("finishColorRed");
    m_tEndColor.g = in.number("finishColorGreen");
    m_tEndColor.b = in.number("finishColorBlue");
    m_tEndColor.a = in.number("finishColorAlpha");
    m_tEndColorVar.r = in.number("finishColorVarianceRed");
    m_tEndColorVar.g = in.number("finishColorVarianceGreen");
    m_tEndColorVar.b = in.number("finishColorVarianceBlue");
    m_tEndColorVar.a = in.number("finishColorVarianceAlpha");

    m_fStartSize = in.number("startParticleSize");
    m_fStartSizeVar = in.number("startParticleSizeVariance");
    m_fEndSize = in.number("finishParticleSize");
    m_fEndSizeVar = in.number("finishParticleSizeVariance");

    // The file's source position places the node; sourcePosition stays (0, 0).
    const float x = in.number("sourcePositionx");
    const float y = in.number("sourcePositiony");
    setPosition(CCPoint(x, y));
    m_tPosVar.x = in.number("sourcePositionVariancex");
    m_tPosVar.y = in.number("sourcePositionVariancey");

    m_fStartSpin = in.number("rotationStart");
    m_fStartSpinVar = in.number("rotationStartVariance");
    m_fEndSpin = in.number("rotationEnd");
    m_fEndSpinVar = in.number("rotationEndVariance");

    m_nEmitterMode = in.integer("emitterType");
    // Only the two known modes are accepted from a file. initParticle and update treat everything
    // other than gravity as radius mode, so an unknown number would otherwise quietly become that.
    if (!in.failed() && m_nEmitterMode != kCCParticleModeGravity &&
        m_nEmitterMode != kCCParticleModeRadius) {
        in.refuse("emitterType", in.text("emitterType"));
    }
    // Checked before the mode is used, since a refused emitterType reads as 0 and would pick a
    // branch that the file never asked for.
    if (in.failed()) return refused();

    // Only the keys of the chosen mode are read. Those of the other mode are neither checked nor
    // listed as missing, and its fields keep the values they had.
    if (m_nEmitterMode == kCCParticleModeGravity) {
        m_tGravity.x = in.number("gravityx");
        m_tGravity.y = in.number("gravityy");
        m_fSpeed = in.number("speed");
        m_fSpeedVar = in.number("speedVariance");
        m_fRadialAccel = in.number("radialAcceleration");
        m_fRadialAccelVar = in.number("radialAccelVariance");
        m_fTangentialAccel = in.number("tangentialAcceleration");
        m_fTangentialAccelVar = in.number("tangentialAccelVariance");
        m_bRotationIsDir = in.boolean("rotationIsDir");
    } else {
        // The radius runs from the file's maximum to its minimum over a particle's life. No
        // variance is read for the end radius, so it is set to 0 in case an earlier setting is
        // still there.
        m_fStartRadius = in.number("maxRadius");
        m_fStartRadiusVar = in.number("maxRadiusVariance");
        m_fEndRadius = in.number("minRadius");
        m_fEndRadiusVar = 0;
        m_fRotatePerSecond = in.number("rotatePerSecond");
        m_fRotatePerSecondVar = in.number("rotatePerSecondVariance");
    }

    m_fLife = in.number("particleLifespan");
    m_fLifeVar = in.number("particleLifespanVariance");
    if (in.failed()) return refused();
    // Emission is matched to lifetime so that about as many particles are born as die: 150
    // particles living 3 seconds give 50 per second. It uses the count after the cut to
    // kMaxParticles, not the number in the file.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched system draws with its batch's texture.
    std::string textureNote;
    if (m_pBatchNode == nullptr && !loadTexture(dictionary, dirname, &textureNote)) return false;
    // The texture note joins the reader's other notes before sayNotes, so everything about one
    // file is logged together.
    if (!textureNote.empty()) in.note(textureNote);
    in.sayNotes(fileForLog());
    return true;
}

// Tries the named file first, then the image embedded in the dictionary. Having neither is still a
// success, with the reason left in note, whereas embedded data that is present but cannot be
// decoded fails the load.
bool CCParticleSystem::loadTexture(CCDictionary* dictionary, const char* dirname, std::string* note) {
    // A separate reader used only for text(). Notes made on it would never be said, which is why
    // the caller passes a string for them.
    FileValues in(dictionary);
    m_bOpacityModifyRGB = false;

    // A named texture is looked for beside the particle file.
    std::string textureName = in.text("textureFileName");
    if (!textureName.empty()) {
        const size_t slash = textureName.rfind('/');
        // With dirname "fx/", "star.png" becomes "fx/star.png", "fx/star.png" stays as it is, and
        // "art/star.png" also becomes "fx/star.png", because a foreign directory is dropped.
        if (slash == std::string::npos) {
            textureName = dirname + textureName;
        } else if (textureName.compare(0, slash + 1, dirname) != 0) {
            textureName = dirname + textureName.substr(slash + 1);
        }
    }

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    if (!textureName.empty()) {
        // A missing file is no error here (the file may embed the image), so the
        // file utilities must not complain about it.
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // The earlier setting is saved and put back right after the one call, since the file
        // utilities are shared by the whole program.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        CCTexture2D* texture = cache->addImage(textureName.c_str());
        files->setPopupNotify(notify);
        if (texture != nullptr) {
            setTexture(texture);
            return true;
        }
    }

    const char* data = in.text("textureImageData");
    const size_t dataLength = std::char_traits<char>::length(data);
    if (dataLength == 0) {
        *note = textureName.empty()
                    ? "no \"textureFileName\" or \"textureImageData\"; the particles are drawn without a texture"
                    : "the texture \"" + textureName + "\" cannot be loaded and there is no \"textureImageData\"; " +
                          "the particles are drawn without a texture";
        return true;
    }
    // base64Decode takes its length as unsigned int. Without this test, a longer text would be cut
    // by the cast and only partly decoded.
    if (dataLength > UINT_MAX) {
        CCLogCallOnce("CCParticleSystem: particle file %s refused: the embedded image is too long", fileForLog());
        return false;
    }
    // Decoded once per key: later systems take the cached texture.
    const std::string key =
        textureName.empty() ? embeddedImageKey(data, dataLength) : textureName;
    if (CCTexture2D* cached = cache->textureForKey(key.c_str())) {
        setTexture(cached);
        return true;
    }

    unsigned char* decoded = nullptr;
    const unsigned int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(data),
                     static_cast<unsigned int>(dataLength), &decoded);
    if (decoded == nullptr) {
        CCLogCallOnce("CCParticleSystem: particle file %s refused: the embedded image is not base64", fileForLog());
        return false;
    }
    unsigned char* inflated = nullptr;
    const unsigned int inflatedLength = ccInflateMemoryWithHintAndLimit(
        decoded, decodedLength, &inflated, 64 * 1024, kMaxEmbeddedImageBytes);
    delete[] decoded;
    if (inflated == nullptr) {
        CCLogCallOnce("CCParticleSystem: particle file %s refused: the embedded image does not inflate "
                      "(or is larger than %u bytes)",
                      fileForLog(), kMaxEmbeddedImageBytes);
        return false;
    }
    CCImage* image = new CCImage();
    // The length is at most kMaxEmbeddedImageBytes, so the cast to int cannot overflow.
    const bool decodedImage = image->initWithImageData(
        inflated, static_cast<int>(inflatedLength), CCImage::kFmtUnKnown, 0, 0, 8);
    delete[] inflated;
    if (!decodedImage) {
        // The error text is asked of the image, so it has to be logged before the release below.
        CCLogCallOnce("CCParticleSystem: particle file %s refused: the embedded image cannot be decoded (%s)",
                      fileForLog(), image->getLoadError());
        image->release();
        return false;
    }
    CCTexture2D* texture = cache->addUIImage(image, key.c_str());
    // Gives up the reference from new. It waits until the cache has made the texture, because
    // addUIImage reads the image.
    image->release();
    if (texture != nullptr) setTexture(texture);
    return true;
}

bool CCParticleSystem::addParticle() {
    // The count can only exceed the records when a subclass stored a larger total.
    if (isFull() || m_uParticleCount >= m_uAllocatedParticles) return false;
    // The first slot past the live run is filled before the count grows. Its atlasIndex is left
    // untouched by initParticle: it already names the quad that is free for this slot.
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

// Draws one particle from the settings, each value being its base plus variance times a random
// number from -1 up. Changes per second are worked out here from start, end and lifetime, so later
// changes to these settings affect only particles born afterwards.
void CCParticleSystem::initParticle(tCCParticle* particle) {
    if (particle == nullptr) return;

    particle->timeToLive = m_fLife + m_fLifeVar * randomMinus1To1();
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 as
    // well. The sizes below use the same form.
    if (!(particle->timeToLive > 0)) particle->timeToLive = 0;

    particle->position.x = m_tSourcePosition.x + m_tPosVar.x * randomMinus1To1();
    particle->position.y = m_tSourcePosition.y + m_tPosVar.y * randomMinus1To1();

    ccColor4F start;
    // Both ends are clamped to the range 0 to 1, and update() moves in a straight line between
    // them, so the colour needs no clamping at each step.
    start.r = clampf(m_tStartColor.r + m_tStartColorVar.r * randomMinus1To1(), 0, 1);
    start.g = clampf(m_tStartColor.g + m_tStartColorVar.g * randomMinus1To1(), 0, 1);
    start.b = clampf(m_tStartColor.b + m_tStartColorVar.b * randomMinus1To1(), 0, 1);
    start.a = clampf(m_tStartColor.a + m_tStartColorVar.a * randomMinus1To1(), 0, 1);
    ccColor4F end;
    end.r = clampf(m_tEndColor.r + m_tEndColorVar.r * randomMinus1To1(), 0, 1);
    end.g = clampf(m_tEndColor.g + m_tEndColorVar.g * randomMinus1To1(), 0, 1);
    end.b = clampf(m_tEndColor.b + m_tEndColorVar.b * randomMinus1To1(), 0, 1);
    end.a = clampf(m_tEndColor.a + m_tEndColorVar.a * randomMinus1To1(), 0, 1);

    const float life = particle->timeToLive;
    particle->color = start;
    // A start of 1 and an end of 0 over 2 seconds gives -0.5 per second. With a lifetime of 0 the
    // division yields no usable number, but update() retires such a record before it reads any of
    // the deltas.
    particle->colorDelta.r = (end.r - start.r) / life;
    particle->colorDelta.g = (end.g - start.g) / life;
    particle->colorDelta.b = (end.b - start.b) / life;
    particle->colorDelta.a = (end.a - start.a) / life;

    float startSize = m_fStartSize + m_fStartSizeVar * randomMinus1To1();
    if (!(startSize > 0)) startSize = 0;
    particle->size = startSize;
    // This special value means that the size stays constant. It is compared with the base setting
    // alone, so the end variance is ignored and no random number is drawn for it.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->sizeDelta = 0;
    } else {
        float endSize = m_fEndSize + m_fEndSizeVar * randomMinus1To1();
        if (!(endSize > 0)) endSize = 0;
        particle->sizeDelta = (endSize - startSize) / life;
    }

    const float startSpin = m_fStartSpin + m_fStartSpinVar * randomMinus1To1();
    const float endSpin = m_fEndSpin + m_fEndSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->rotationDelta = (endSpin - startSpin) / life;

    if (m_ePositionType == kCCPositionTypeFree) {
        // Remembers where the emitter stood at birth, in world space here and in the parent's
        // space below. update() must measure the emitter's present position the same way, as it
        // subtracts one from the other. Other position types do not use the field.
        particle->startPosition = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->startPosition = m_obPosition;
    }

    const float a = (m_fAngle + m_fAngleVar * randomMinus1To1()) * kDegreesToRadians;

    // Only the fields of the current mode are filled in; those of the other keep whatever the slot
    // held before.
    if (m_nEmitterMode != kCCParticleModeGravity) {
        const float startRadius = m_fStartRadius + m_fStartRadiusVar * randomMinus1To1();
        // Drawn whether or not the radius stays constant.
        const float endRadiusRandom = randomMinus1To1();
        particle->radiusMode.radius = startRadius;
        if (m_fEndRadius == kCCParticleStartRadiusEqualToEndRadius) {
            particle->radiusMode.radiusDelta = 0;
        } else {
            particle->radiusMode.radiusDelta =
                (m_fEndRadius + m_fEndRadiusVar * endRadiusRandom - startRadius) / life;
        }
        // Only the angle and radius are set here. The position is computed from them by update(),
        // which replaces the random source position chosen above.
        particle->radiusMode.angle = a;
        particle->radiusMode.angularSpeed =
            (m_fRotatePerSecond + m_fRotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    } else {
        const CCPoint v(cosf(a), sinf(a));
        const float s = m_fSpeed + m_fSpeedVar * randomMinus1To1();
        // The direction carries the speed as well, so it is a velocity: an angle of 90 degrees and
        // a speed of 100 give about (0, 100).
        particle->gravityMode.direction = v * s;
        particle->gravityMode.radialAccel = m_fRadialAccel + m_fRadialAccelVar * randomMinus1To1();
        particle->gravityMode.tangentialAccel =
            m_fTangentialAccel + m_fTangentialAccelVar * randomMinus1To1();
        if (m_bRotationIsDir) {
            const CCPoint& d = particle->gravityMode.direction;
            // Replaces the start spin with the direction of flight, with the sign turned round: a
            // velocity of (0, 100) gives -90. It is set once at birth, so a path bent by gravity
            // does not turn the particle; only rotationDelta does.
            particle->rotation = -(atan2f(d.y, d.x) * kRadiansToDegrees);
        }
    }
}

// Ends emission only. Particles already alive go on through update() until their lifetimes run
// out, and the cleared accumulator keeps unused time from being emitted after a restart.
void CCParticleSystem::stopSystem() {
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitAccumulator = 0;
}

void CCParticleSystem::resetSystem() {
    m_bIsActive = true;
    m_fElapsed = 0;
    // The records are only marked. The next visible update() removes them by its usual path, which
    // also collapses their quads in a batch. As emission comes earlier in that pass, a full system
    // emits again only from the following update.
    for (unsigned int i = 0; i < m_uParticleCount; ++i) m_pParticles[i].timeToLive = 0;
}

bool CCParticleSystem::isFull() { return m_uParticleCount == m_uTotalParticles; }

// Empty here: the step calls it for every live particle with the position to draw at, and a
// subclass overrides it to write the quad.
void CCParticleSystem::updateQuadWithParticle(tCCParticle*, const CCPoint&) {}

void CCParticleSystem::postStep() {}

// A step of 0 moves and ages nothing, but in a visible system it writes the quads of the live
// particles again and removes records whose lifetime is already 0.
void CCParticleSystem::updateWithNoTime() { update(0); }

// Emission runs before the walk, so particles born in this step are aged and moved by the same dt
// and have their quads written at once.
void CCParticleSystem::update(float dt) {
    // The test for 0 also protects the division below. With a rate of 0, the elapsed time stands
    // still too, so a limited duration does not run out.
    if (m_bIsActive && m_fEmissionRate != 0) {
        // This is the time between two particles, not a rate per second. At 50 per second it is
        // 0.02, so a step of 0.05 emits two and carries about 0.01 over to the next step.
        const float rate = 1.0f / m_fEmissionRate;
        // While the system is full no time is saved up, so a freed slot is not followed by a burst
        // for the whole wait.
        if (m_uParticleCount < m_uTotalParticles) {
            m_fEmitAccumulator += dt;
            // Capped by the free slots: a long step cannot emit more than fit.
            while (m_fEmitAccumulator > rate) {
                if (!addParticle()) break;
                m_fEmitAccumulator -= rate;
                if (m_uParticleCount >= m_uTotalParticles) break;
            }
        }
        m_fElapsed += dt;
        // Tested after emission, so a duration of 0 still emits during its first step: with dt
        // 0.016, 0 is less than 0.016 and the system stops afterwards.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) stopSystem();
    }

    m_uCurrentParticleIndex = 0;
    CCPoint currentPosition = CCPointZero;
    if (m_ePositionType == kCCPositionTypeFree) {
        currentPosition = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        currentPosition = m_obPosition;
    }

    // Hiding stops only the particles. Emission and the elapsed time above carry on, but live
    // records neither age nor move until the node is visible again.
    if (m_bVisible) {
        // What the step reads of the system, taken once: the loop below writes
        // particle records only, and the quads' writer may not change these.
        const bool gravityMode = m_nEmitterMode == kCCParticleModeGravity;
        const float gravityX = m_tGravity.x;
        const float gravityY = m_tGravity.y;
        const bool followsEmitter =
            m_ePositionType == kCCPositionTypeFree || m_ePositionType == kCCPositionTypeRelative;
        const bool batched = m_pBatchNode != nullptr;
        const CCPoint nodePosition = m_obPosition;
        // Both the index and the count change inside the loop: a survivor advances the index and a
        // death lowers the count, so each turn brings the two closer by one.
        while (m_uCurrentParticleIndex < m_uParticleCount) {
            tCCParticle* p = &m_pParticles[m_uCurrentParticleIndex];
            p->timeToLive -= dt;

            // A record whose lifetime has run out gets no last move and no quad; it goes straight
            // to the removal branch.
            if (p->timeToLive > 0) {
                if (gravityMode) {
                    // The unit vector from the emitter (1, 0 when the length
                    // underflows), turned a quarter for the tangential part; the
                    // sums run in the order (tangential + radial + gravity) * dt.
                    const float px = p->position.x;
                    const float py = p->position.y;
                    float rx = 0;
                    float ry = 0;
                    // Exactly at the emitter there is no outward direction, so the radial and
                    // tangential parts are both 0 and gravity alone acts.
                    if (px != 0 || py != 0) {
                        const float length = sqrtf(px * px + py * py);
                        // The coordinates can be non-zero while their squares are too small for a
                        // float: 1e-30 squared becomes 0. Dividing by that length would give
                        // infinity.
                        if (length == 0.f) {
                            rx = 1.f;
                        } else {
                            rx = px / length;
                            ry = py / length;
                        }
                    }
                    const float tangentialAccel = p->gravityMode.tangentialAccel;
                    const float radialAccel = p->gravityMode.radialAccel;
                    // For a particle at (0, 10) the outward vector is (0, 1) and the tangential
                    // one (-1, 0), so a positive tangential acceleration pushes it
                    // counterclockwise.
                    const float ax = (-ry * tangentialAccel + rx * radialAccel + gravityX) * dt;
                    const float ay = (rx * tangentialAccel + ry * radialAccel + gravityY) * dt;
                    const float vx = p->gravityMode.direction.x + ax;
                    const float vy = p->gravityMode.direction.y + ay;
                    p->gravityMode.direction.x = vx;
                    p->gravityMode.direction.y = vy;
                    // Uses the velocity just updated, not the one from before the step, so
                    // acceleration already affects the position in the same frame.
                    p->position.x = px + vx * dt;
                    p->position.y = py + vy * dt;
                } else {
                    p->radiusMode.angle += p->radiusMode.angularSpeed * dt;
                    p->radiusMode.radius += p->radiusMode.radiusDelta * dt;
                    // The minus signs put the particle on the side opposite its angle: angle 0
                    // with radius 50 lies at (-50, 0).
                    p->position.x = -cosf(p->radiusMode.angle) * p->radiusMode.radius;
                    p->position.y = -sinf(p->radiusMode.angle) * p->radiusMode.radius;
                }

                p->color.r += p->colorDelta.r * dt;
                p->color.g += p->colorDelta.g * dt;
                p->color.b += p->colorDelta.b * dt;
                p->color.a += p->colorDelta.a * dt;
                p->size += p->sizeDelta * dt;
                // Added steps can overshoot an end size of 0 through rounding, and a negative size
                // would turn the quad inside out.
                if (!(p->size > 0)) p->size = 0;
                p->rotation += p->rotationDelta * dt;

                CCPoint newPosition = p->position;
                // Takes back the emitter's movement since birth, so the particle stays where it
                // was released. Born with the emitter at x 100 and now at local x 5 with the
                // emitter at 130, it is drawn at 5 - 30 = -25, which is still 105 once the node's
                // offset is added.
                if (followsEmitter) newPosition = p->position - (currentPosition - p->startPosition);
                // The batch draws without this node's transform.
                if (batched) newPosition = newPosition + nodePosition;

                updateQuadWithParticle(p, newPosition);
                ++m_uCurrentParticleIndex;
            } else {
                // The last live record takes the dead one's slot and is updated
                // next, in this same pass.
                const unsigned int deadIndex = p->atlasIndex;
                const unsigned int last = m_uParticleCount - 1;
                // The index is not advanced, because the slot now holds a particle that has not
                // been stepped yet. No copy is needed when the dead record is itself the last one.
                if (m_uCurrentParticleIndex != last) m_pParticles[m_uCurrentParticleIndex] = m_pParticles[last];
                if (m_pBatchNode != nullptr) {
                    m_pBatchNode->disableParticle(m_uAtlasIndex + deadIndex);
                    // The moved particle keeps its own quad and the freed slot takes over the dead
                    // one's. With quads 0, 1, 2 and a death in slot 0, the slots then hold 2, 1,
                    // 0, so the next particle, born in slot 2, draws with quad 0.
                    m_pParticles[last].atlasIndex = deadIndex;
                }
                --m_uParticleCount;

                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    // Unscheduling and removal may drop the last references to
                    // this system while its update still runs: it lives to the
                    // end of the frame instead.
                    retain();
                    autorelease();
                    unscheduleUpdate();
                    if (m_pParent != nullptr) m_pParent->removeChild(this, true);
                    // Nothing is left to step, and the node has been taken from its parent, so
                    // postStep is skipped as well.
                    return;
                }
            }
        }
    } else if (m_pBatchNode != nullptr) {
        // The batch draws every quad of its atlas, whatever its children's
        // visibility: a hidden system's particles collapse, to be written
        // again by the first update that finds it visible.
        for (unsigned int i = 0; i < m_uParticleCount; ++i) {
            m_pBatchNode->disableParticle(m_uAtlasIndex + m_pParticles[i].atlasIndex);
        }
    }

    // Called once per step, after the quads are written, even when the system is hidden. A batched
    // system skips it, since its quads lie in the batch's atlas.
    if (m_pBatchNode == nullptr) postStep();
}

CCParticleBatchNode* CCParticleSystem::getBatchNode() { return m_pBatchNode; }

// Links the system to a batch, or unlinks it when given null. The batch is stored without a
// reference, so it has to clear this pointer before it goes away. The place of the run in the
// atlas is set separately through setAtlasIndex.
void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) return;
    m_pBatchNode = batchNode;
    if (batchNode != nullptr) {
        const unsigned int records =
            m_uTotalParticles < m_uAllocatedParticles ? m_uTotalParticles : m_uAllocatedParticles;
        // Particles past a count lowered since they were emitted have no quad in
        // the run: they go, or their stale numbers would reach other runs.
        if (m_uParticleCount > records) m_uParticleCount = records;
        // Free records are numbered along with the live ones, so that a particle born later finds
        // its quad number already in its slot.
        for (unsigned int i = 0; i < records; ++i) m_pParticles[i].atlasIndex = i;
    }
}

unsigned int CCParticleSystem::getAtlasIndex() { return m_uAtlasIndex; }
// The index is the start of the system's run: a particle's quad is this number plus its own
// atlasIndex. Setting it moves no quads here.
void CCParticleSystem::setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }

unsigned int CCParticleSystem::getParticleCount() { return m_uParticleCount; }
float CCParticleSystem::getDuration() { return m_fDuration; }
void CCParticleSystem::setDuration(float duration) { m_fDuration = duration; }
const CCPoint& CCParticleSystem::getSourcePosition() { return m_tSourcePosition; }
void CCParticleSystem::setSourcePosition(const CCPoint& pos) { m_tSourcePosition = pos; }
const CCPoint& CCParticleSystem::getPosVar() { return m_tPosVar; }
void CCParticleSystem::setPosVar(const CCPoint& pos) { m_tPosVar = pos; }
float CCParticleSystem::getLife() { return m_fLife; }
// The emission rate is not worked out again. After a change of lifetime, the balance of births and
// deaths set up by initWithDictionary holds only if setEmissionRate is called too.
void CCParticleSystem::setLife(float life) { m_fLife = life; }
float CCParticleSystem::getLifeVar() { return m_fLifeVar; }
void CCParticleSystem::setLifeVar(float lifeVar) { m_fLifeVar = lifeVar; }
float CCParticleSystem::getAngle() { return m_fAngle; }
void CCParticleSystem::setAngle(float angle) { m_fAngle = angle; }
float CCParticleSystem::getAngleVar() { return m_fAngleVar; }
void CCParticleSystem::setAngleVar(float angleVar) { m_fAngleVar = angleVar; }

const CCPoint& CCParticleSystem::getGravity() { return m_tGravity; }
// Unlike most settings, gravity is read again at every step, so a change bends the paths of
// particles already in flight.
void CCParticleSystem::setGravity(const CCPoint& g) { m_tGravity = g; }
float CCParticleSystem::getSpeed() { return m_fSpeed; }
void CCParticleSystem::setSpeed(float speed) { m_fSpeed = speed; }
float CCParticleSystem::getSpeedVar() { return m_fSpeedVar; }
void CCParticleSystem::setSpeedVar(float speed) { m_fSpeedVar = speed; }
float CCParticleSystem::getTangentialAccel() { return m_fTangentialAccel; }
void CCParticleSystem::setTangentialAccel(float t) { m_fTangentialAccel = t; }
float CCParticleSystem::getTangentialAccelVar() { return m_fTangentialAccelVar; }
void CCParticleSystem::setTangentialAccelVar(float t) { m_fTangentialAccelVar = t; }
float CCParticleSystem::getRadialAccel() { return m_fRadialAccel; }
void CCParticleSystem::setRadialAccel(float t) { m_fRadialAccel = t; }
float CCParticleSystem::getRadialAccelVar() { return m_fRadialAccelVar; }
void CCParticleSystem::setRadialAccelVar(float t) { m_fRadialAccelVar = t; }
bool CCParticleSystem::getRotationIsDir() { return m_bRotationIsDir; }
void CCParticleSystem::setRotationIsDir(bool t) { m_bRotationIsDir = t; }

float CCParticleSystem::getStartRadius() { return m_fStartRadius; }
void CCParticleSystem::setStartRadius(float startRadius) { m_fStartRadius = startRadius; }
float CCParticleSystem::getStartRadiusVar() { return m_fStartRadiusVar; }
void CCParticleSystem::setStartRadiusVar(float startRadiusVar) { m_fStartRadiusVar = startRadiusVar; }
float CCParticleSystem::getEndRadius() { return m_fEndRadius; }
// Setting kCCParticleStartRadiusEqualToEndRadius keeps the radius constant for particles born from
// then on, and the end variance is then ignored.
void CCParticleSystem::setEndRadius(float endRadius) { m_fEndRadius = endRadius; }
float CCParticleSystem::getEndRadiusVar() { return m_fEndRadiusVar; }
void CCParticleSystem::setEndRadiusVar(float endRadiusVar) { m_fEndRadiusVar = endRadiusVar; }
float CCParticleSystem::getRotatePerSecond() { return m_fRotatePerSecond; }
// Given in degrees. initParticle converts it to radians per second for each new particle, so live
// ones keep the speed they were born with.
void CCParticleSystem::setRotatePerSecond(float degrees) { m_fRotatePerSecond = degrees; }
float CCParticleSystem::getRotatePerSecondVar() { return m_fRotatePerSecondVar; }
void CCParticleSystem::setRotatePerSecondVar(float degrees) { m_fRotatePerSecondVar = degrees; }

bool CCParticleSystem::isActive() { return m_bIsActive; }

bool CCParticleSystem::isBlendAdditive() {
    return m_tBlendFunc.src == GL_SRC_ALPHA && m_tBlendFunc.dst == GL_ONE;
}

void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE;
    } else if (m_pTexture == nullptr || m_pTexture->hasPremultipliedAlpha()) {
        m_tBlendFunc.src = GL_ONE;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    } else {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

float CCParticleSystem::getStartSize() { return m_fStartSize; }
void CCParticleSystem::setStartSize(float var) { m_fStartSize = var; }
float CCParticleSystem::getStartSizeVar() { return m_fStartSizeVar; }
void CCParticleSystem::setStartSizeVar(float var) { m_fStartSizeVar = var; }
float CCParticleSystem::getEndSize() { return m_fEndSize; }
void CCParticleSystem::setEndSize(float var) { m_fEndSize = var; }
float CCParticleSystem::getEndSizeVar() { return m_fEndSizeVar; }
void CCParticleSystem::setEndSizeVar(float var) { m_fEndSizeVar = var; }
const ccColor4F& CCParticleSystem::getStartColor() { return m_tStartColor; }
void CCParticleSystem::setStartColor(const ccColor4F& var) { m_tStartColor = var; }
const ccColor4F& CCParticleSystem::getStartColorVar() { return m_tStartColorVar; }
void CCParticleSystem::setStartColorVar(const ccColor4F& var) { m_tStartColorVar = var; }
const ccColor4F& CCParticleSystem::getEndColor() { return m_tEndColor; }
void CCParticleSystem::setEndColor(const ccColor4F& var) { m_tEndColor = var; }
const ccColor4F& CCParticleSystem::getEndColorVar() { return m_tEndColorVar; }
void CCParticleSystem::setEndColorVar(const ccColor4F& var) { m_tEndColorVar = var; }
float CCParticleSystem::getStartSpin() { return m_fStartSpin; }
void CCParticleSystem::setStartSpin(float var) { m_fStartSpin = var; }
float CCParticleSystem::getStartSpinVar() { return m_fStartSpinVar; }
void CCParticleSystem::setStartSpinVar(float var) { m_fStartSpinVar = var; }
float CCParticleSystem::getEndSpin() { return m_fEndSpin; }
void CCParticleSystem::setEndSpin(float var) { m_fEndSpin = var; }
float CCParticleSystem::getEndSpinVar() { return m_fEndSpinVar; }
void CCParticleSystem::setEndSpinVar(float var) { m_fEndSpinVar = var; }
float CCParticleSystem::getEmissionRate() { return m_fEmissionRate; }
// A rate of 0 pauses emission and the duration clock without making the system inactive.
void CCParticleSystem::setEmissionRate(float rate) { m_fEmissionRate = rate; }
unsigned int CCParticleSystem::getTotalParticles() { return m_uTotalParticles; }

// Changes only the limit and never reallocates: a system made for 150 can go down to 100 and back
// up to 150, but 200 is turned down. More room needs initWithTotalParticles. Live particles above
// a lowered limit stay until they die, and update() emits nothing until the count is below it.
void CCParticleSystem::setTotalParticles(unsigned int totalParticles) {
    // More than the array holds would let emission write past it.
    if (totalParticles > m_uAllocatedParticles) {
        CCLog("CCParticleSystem: %u particles asked for, the system holds %u", totalParticles,
              m_uAllocatedParticles);
        return;
    }
    // A batched system owns a run of exactly its count in the batch's atlas.
    if (m_pBatchNode != nullptr && totalParticles != m_uTotalParticles) {
        CCLog("CCParticleSystem: a batched system cannot change its particle count");
        return;
    }
    m_uTotalParticles = totalParticles;
}

CCTexture2D* CCParticleSystem::getTexture() { return m_pTexture; }

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    // Returning early for the same texture avoids needless reference changes and leaves the blend
    // state as it is.
    if (m_pTexture == texture) return;
    // The new texture is retained before the old one is released, so it cannot vanish if the old
    // one was holding it alive. Both macros skip null, so passing null simply drops the texture.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    updateBlendFunc();
}

ccBlendFunc CCParticleSystem::getBlendFunc() { return m_tBlendFunc; }

void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc) {
    // A pair that is not accepted leaves the present one in force. The caller's name is passed
    // along for the message.
    if (!ccGLBlendFuncAccepted("CCParticleSystem::setBlendFunc", blendFunc.src, blendFunc.dst)) return;
    if (m_tBlendFunc.src != blendFunc.src || m_tBlendFunc.dst != blendFunc.dst) {
        m_tBlendFunc = blendFunc;
        // Asking for the default pair with a texture that is not premultiplied therefore ends with
        // a different pair from the one passed in.
        updateBlendFunc();
    }
}

// Fits the blend state to the texture's alpha. Only the default pair is adapted; any other counts
// as a deliberate choice and is kept, with m_bOpacityModifyRGB set to false. Without a texture
// nothing changes.
void CCParticleSystem::updateBlendFunc() {
    if (m_pTexture == nullptr) return;
    const bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    m_bOpacityModifyRGB = false;
    if (m_tBlendFunc.src == CC_BLEND_SRC && m_tBlendFunc.dst == CC_BLEND_DST) {
        if (premultiplied) {
            // The colours of a premultiplied texture already contain its alpha, so the default
            // pair stays and the flag asks for particle colours to be scaled by their opacity as
            // well.
            m_bOpacityModifyRGB = true;
        } else {
            // With plain alpha, the multiplication is left to the blending stage, by using the
            // source alpha as the source factor.
            m_tBlendFunc.src = GL_SRC_ALPHA;
            m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        }
    }
}

bool CCParticleSystem::isOpacityModifyRGB() { return m_bOpacityModifyRGB; }
void CCParticleSystem::setOpacityModifyRGB(bool value) { m_bOpacityModifyRGB = value; }
tCCPositionType CCParticleSystem::getPositionType() { return m_ePositionType; }
// Best set before particles are emitted: startPosition was recorded under the type in force at
// birth, and update() compares it with a position measured under the present one.
void CCParticleSystem::setPositionType(tCCPositionType type) { m_ePositionType = type; }
bool CCParticleSystem::isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
void CCParticleSystem::setAutoRemoveOnFinish(bool value) { m_bIsAutoRemoveOnFinish = value; }
int CCParticleSystem::getEmitterMode() { return m_nEmitterMode; }
// update() applies the present mode to every live record, while initParticle filled in only the
// fields of the mode at birth. A switch therefore belongs before emission or after the live
// particles are gone.
void CCParticleSystem::setEmitterMode(int mode) { m_nEmitterMode = mode; }
