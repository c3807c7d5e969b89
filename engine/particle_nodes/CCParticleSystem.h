// CCParticleSystem.h: the particle emitter node. It keeps a fixed-capacity array of
// particles, emits new ones at a steady rate from base values and variances, moves
// them in gravity or radius mode, ages and kills them, and hands every live one to
// a quad writer that a subclass implements. It can be set up in code or from a
// particle property list (a particle file).
#ifndef ENGINE_PARTICLE_NODES_CCPARTICLESYSTEM_H
#define ENGINE_PARTICLE_NODES_CCPARTICLESYSTEM_H

#include <string>

#include "base/CCGeometry.h"
#include "base/ccTypes.h"
#include "nodes/CCNode.h"
#include "textures/CCProtocols.h"

class CCDictionary;
class CCParticleBatchNode;
class CCTexture2D;

enum {
    // The emitter never stops by itself.
    kCCParticleDurationInfinity = -1,
    // The particles keep their start size.
    kCCParticleStartSizeEqualToEndSize = -1,
    // The particles keep their start radius.
    kCCParticleStartRadiusEqualToEndRadius = -1,
    kParticleStartSizeEqualToEndSize = kCCParticleStartSizeEqualToEndSize,
    kParticleDurationInfinity = kCCParticleDurationInfinity,
};

enum {
    kCCParticleModeGravity,
    kCCParticleModeRadius,
};

// How particles relate to the emitter's movement. Scripts can pass any number;
// with a fixed underlying type every one is a valid value, and those beyond the
// three named ones behave as grouped.
typedef enum : int {
    // They stay where they were born in the world: moving the emitter or its
    // parents leaves them behind.
    kCCPositionTypeFree,
    // They stay when the emitter moves but follow its parent.
    kCCPositionTypeRelative,
    // They move with the emitter.
    kCCPositionTypeGrouped,
} tCCPositionType;

enum {
    kPositionTypeFree = kCCPositionTypeFree,
    kPositionTypeGrouped = kCCPositionTypeGrouped,
};

// One particle. Both mode blocks are present in every record.
struct tCCParticle {
    CCPoint position;       // offset from the emitter, in the emitter's space
    CCPoint startPosition;  // where the emitter was at birth (free and relative types)
    ccColor4F color;
    ccColor4F colorDelta;   // per second
    float size;             // points
    float sizeDelta;        // per second
    float rotation;         // degrees
    float rotationDelta;    // per second
    float timeToLive;       // seconds left
    unsigned int atlasIndex;  // quad index relative to the system's own, when batched

    struct {
        CCPoint direction;  // velocity, points per second
        float radialAccel;
        float tangentialAccel;
    } gravityMode;

    struct {
        float angle;         // radians
        float angularSpeed;  // radians per second
        float radius;
        float radiusDelta;   // per second
    } radiusMode;
};

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    // 16-bit vertex numbers address at most this many quads; no system holds more.
    static constexpr unsigned int kMaxParticles = 16384;

    CCParticleSystem();
    ~CCParticleSystem() override;

    // Autoreleased, loaded from a particle file; null when the file cannot be loaded.
    static CCParticleSystem* create(const char* plistFile);

    // 150 particles.
    bool init() override;
    // False when the count is above kMaxParticles, memory runs out, or the system
    // is batched and the count differs from its run in the batch (logged).
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // The file is resolved on the search paths; false (logged) when it cannot be
    // read or holds a value that cannot be used.
    bool initWithFile(const char* plistFile);
    // dirname is where a texture named by the file is looked for ("" or ending in "/").
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);

    // False when no slot is free.
    bool addParticle();
    void initParticle(tCCParticle* particle);
    void stopSystem();
    // Live particles die at the next update; emission starts again.
    void resetSystem();
    bool isFull();

    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();
    void update(float dt) override;

    // The particle records (the first getParticleCount() are alive), for the
    // bindings' checks and for tests.
    tCCParticle* getParticles() { return m_pParticles; }
    unsigned int getAllocatedParticles() const { return m_uAllocatedParticles; }
    float getElapsedTime() const { return m_fElapsed; }

    // Weak: the batch that renders this system, if any.
    virtual CCParticleBatchNode* getBatchNode();
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex();
    virtual void setAtlasIndex(unsigned int index);

    virtual unsigned int getParticleCount();
    virtual float getDuration();
    virtual void setDuration(float duration);
    virtual const CCPoint& getSourcePosition();
    virtual void setSourcePosition(const CCPoint& pos);
    virtual const CCPoint& getPosVar();
    virtual void setPosVar(const CCPoint& pos);
    virtual float getLife();
    virtual void setLife(float life);
    virtual float getLifeVar();
    virtual void setLifeVar(float lifeVar);
    virtual float getAngle();
    virtual void setAngle(float angle);
    virtual float getAngleVar();
    virtual void setAngleVar(float angleVar);

    // Gravity mode (they work whatever the mode is).
    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& g);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speed);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float t);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float t);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float t);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float t);
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool t);

    // Radius mode.
    virtual float getStartRadius();
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isActive();
    // True exactly for (GL_SRC_ALPHA, GL_ONE).
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool value);

    virtual float getStartSize();
    virtual void setStartSize(float var);
    virtual float getStartSizeVar();
    virtual void setStartSizeVar(float var);
    virtual float getEndSize();
    virtual void setEndSize(float var);
    virtual float getEndSizeVar();
    virtual void setEndSizeVar(float var);
    virtual const ccColor4F& getStartColor();
    virtual void setStartColor(const ccColor4F& var);
    virtual const ccColor4F& getStartColorVar();
    virtual void setStartColorVar(const ccColor4F& var);
    virtual const ccColor4F& getEndColor();
    virtual void setEndColor(const ccColor4F& var);
    virtual const ccColor4F& getEndColorVar();
    virtual void setEndColorVar(const ccColor4F& var);
    virtual float getStartSpin();
    virtual void setStartSpin(float var);
    virtual float getStartSpinVar();
    virtual void setStartSpinVar(float var);
    virtual float getEndSpin();
    virtual void setEndSpin(float var);
    virtual float getEndSpinVar();
    virtual void setEndSpinVar(float var);
    virtual float getEmissionRate();
    virtual void setEmissionRate(float rate);
    virtual unsigned int getTotalParticles();
    // Only stores the number here; never above what the array holds.
    virtual void setTotalParticles(unsigned int totalParticles);

    // CCTextureProtocol. The texture is retained.
    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc getBlendFunc() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;

    virtual bool isOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool value);
    virtual tCCPositionType getPositionType();
    virtual void setPositionType(tCCPositionType type);
    virtual bool isAutoRemoveOnFinish();
    virtual void setAutoRemoveOnFinish(bool value);
    virtual int getEmitterMode();
    virtual void setEmitterMode(int mode);

    virtual void updateBlendFunc();

protected:
    float m_fElapsed;
    // Gravity mode.
    CCPoint m_tGravity;
    float m_fSpeed;
    float m_fSpeedVar;
    float m_fTangentialAccel;
    float m_fTangentialAccelVar;
    float m_fRadialAccel;
    float m_fRadialAccelVar;
    bool m_bRotationIsDir;
    // Radius mode.
    float m_fStartRadius;
    float m_fStartRadiusVar;
    float m_fEndRadius;
    float m_fEndRadiusVar;
    float m_fRotatePerSecond;
    float m_fRotatePerSecondVar;

    tCCParticle* m_pParticles;  // owned (C allocator)
    float m_fEmitAccumulator;
    unsigned int m_uCurrentParticleIndex;  // the particle being updated (the quad writer uses it)
    CCParticleBatchNode* m_pBatchNode;  // weak
    unsigned int m_uAtlasIndex;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    ccColor4F m_tStartColor;
    ccColor4F m_tStartColorVar;
    ccColor4F m_tEndColor;
    ccColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    CCTexture2D* m_pTexture;  // retained
    ccBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    tCCPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;

private:
    CCParticleSystem(const CCParticleSystem&) = delete;
    CCParticleSystem& operator=(const CCParticleSystem&) = delete;

    // *note: what to say of a texture file that does not load when no image is
    // embedded (the system then draws without a texture).
    bool loadTexture(CCDictionary* dictionary, const char* dirname, std::string* note);
    // What the log calls the file being read: its name, or "(dictionary)".
    const char* fileForLog() const;

    std::string m_sPlistFile;  // the file being read, for the log
};

// The tail of a particle system's create: the system autoreleased when its init
// succeeded, or null. A load can fail after the update was scheduled, and the
// scheduler keeps what it schedules: a failed system is unscheduled and
// released, and goes once the scheduler lets it go.
template <class T>
T* particleSystemCreated(T* system, bool initialised) {
    if (!initialised) {
        system->unscheduleUpdate();
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

#endif  // ENGINE_PARTICLE_NODES_CCPARTICLESYSTEM_H
