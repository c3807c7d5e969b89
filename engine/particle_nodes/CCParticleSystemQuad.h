// CCParticleSystemQuad.h: the particle system that draws every live particle as a
// textured, coloured, optionally rotated square, all in one indexed draw call from
// its own vertex buffer, or through a particle batch node's atlas when batched.
#ifndef ENGINE_PARTICLE_NODES_CCPARTICLESYSTEMQUAD_H
#define ENGINE_PARTICLE_NODES_CCPARTICLESYSTEMQUAD_H

#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCGL.h"
#include "textures/ccVertexTypes.h"

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    CCParticleSystemQuad();
    ~CCParticleSystemQuad() override;

    // Autoreleased, for 150 particles and no values from a file; null on failure.
    static CCParticleSystemQuad* create();
    // Autoreleased, loaded from a particle file; null when it cannot be loaded.
    static CCParticleSystemQuad* create(const char* plistFile);

    bool initWithTotalParticles(unsigned int numberOfParticles) override;

    // The whole texture on every particle.
    void setTexture(CCTexture2D* texture) override;
    // rect is in points, within the texture.
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);
    // Only the frame's texture is taken: the particles show the whole texture.
    void setDisplayFrame(CCSpriteFrame* spriteFrame);

    void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition) override;
    void postStep() override;
    void draw() override;

    void setBatchNode(CCParticleBatchNode* batchNode) override;
    // Growing reallocates (live particles and texture coordinates are cleared);
    // shrinking only lowers the count. Refused (logged) above kMaxParticles and,
    // for a batched system, for any change.
    void setTotalParticles(unsigned int totalParticles) override;

    // The own quads (null while batched), for tests.
    const ccV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }

private:
    CCParticleSystemQuad(const CCParticleSystemQuad&) = delete;
    CCParticleSystemQuad& operator=(const CCParticleSystemQuad&) = delete;

    // In a context made after the one the buffers were made in: new buffers
    // with the quads (the old names are never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;

    // Fresh zeroed quad and index arrays for the allocated particles; the old
    // ones are freed. False (old arrays kept) when memory runs out.
    bool allocMemory();
    void initIndices();
    void initTexCoordsWithRect(const CCRect& pointRect);
    // The texture coordinates of every quad for a rect of the given texture
    // (the own one, or the batch's for a system that has none).
    void writeTexCoords(CCTexture2D* texture, const CCRect& pointRect);
    void setupBuffers();
    void releaseBuffers();

    ccV3F_C4B_T2F_Quad* m_pQuads;  // owned (C allocator); null while batched
    GLushort* m_pIndices;          // owned (C allocator); null while batched
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];       // vertices, indices
    // The GL context the buffers were made in (ccGLContextSerial): a context made after it closed
    // may have given their names to others' objects.
    unsigned int m_uBuffersContext = 0;
};

#endif  // ENGINE_PARTICLE_NODES_CCPARTICLESYSTEMQUAD_H
