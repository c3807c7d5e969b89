// CCParticleSystemQuad.cpp: quads from particles, their GL buffers and draw, and
// moving between a batch node's atlas and the system's own buffers.
#include "particle_nodes/CCParticleSystemQuad.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "director/CCDirector.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "platform/CCGLContextObjects.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace {

const float kDegreesToRadians = 0.017453292f;
const size_t kQuadSize = sizeof(ccV3F_C4B_T2F_Quad);
const size_t kIndicesPerQuad = 6;

// A colour channel as a byte. Channels drift out of [0, 1] (deltas are not
// clamped, and scripts set any value); out-of-range values saturate instead of
// wrapping, and NaN gives 0.
inline GLubyte channelByte(float channel) {
    const float v = channel * 255.0f;
    if (!(v > 0)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<GLubyte>(v);
}

// Attribute pointers into the bound vertex buffer. Only x and y of each vertex
// are read: particles are flat.
void bindQuadAttributes() {
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
}

}  // namespace

CCParticleSystemQuad::CCParticleSystemQuad()
    : m_pQuads(nullptr), m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0} {
    CCGLContextObjects<CCParticleSystemQuad>::add(this);
}

CCParticleSystemQuad::~CCParticleSystemQuad() {
    CCGLContextObjects<CCParticleSystemQuad>::remove(this);
    free(m_pQuads);
    free(m_pIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
    releaseBuffers();
}

CCParticleSystemQuad* CCParticleSystemQuad::create() {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    return particleSystemCreated(system, system->init());
}

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    return particleSystemCreated(system, system->initWithFile(plistFile));
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    // A batched system writes into its batch's atlas and owns no quads.
    if (m_pBatchNode == nullptr) {
        if (!allocMemory()) {
            // The particles must never outnumber the quads they are written to.
            m_uTotalParticles = m_uAllocatedParticles = 0;
            return false;
        }
        initIndices();
        setupBuffers();
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleSystemQuad::allocMemory() {
    const size_t count = m_uAllocatedParticles ? m_uAllocatedParticles : 1;
    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(count, kQuadSize));
    GLushort* indices = static_cast<GLushort*>(calloc(count * kIndicesPerQuad, sizeof(GLushort)));
    if (quads == nullptr || indices == nullptr) {
        free(quads);
        free(indices);
        return false;
    }
    free(m_pQuads);
    free(m_pIndices);
    m_pQuads = quads;
    m_pIndices = indices;
    return true;
}

void CCParticleSystemQuad::initIndices() {
    if (m_pIndices == nullptr) return;
    ccFillQuadIndices(m_pIndices, m_uAllocatedParticles);
}

void CCParticleSystemQuad::releaseBuffers() {
    const bool own = m_uBuffersContext == ccGLContextSerial();
    if (own && (m_pBuffersVBO[0] || m_pBuffersVBO[1])) glDeleteBuffers(2, m_pBuffersVBO);
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    if (m_uVAOname) {
        if (own) glDeleteVertexArraysOES(1, &m_uVAOname);
        m_uVAOname = 0;
    }
    if (own) ccGLBindVAO(0);
}

void CCParticleSystemQuad::contextReplaced() {
    if (m_pBuffersVBO[0] == 0 || m_uBuffersContext == ccGLContextSerial()) return;
    // Not ours in this context: forgotten, never deleted.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_uVAOname = 0;
    setupBuffers();
}

void CCParticleSystemQuad::setupBuffers() {
    releaseBuffers();
    if (m_pQuads == nullptr || m_pIndices == nullptr) return;
    if (ccGLVertexArraysLoaded()) {
        glGenVertexArraysOES(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    m_uBuffersContext = ccGLContextSerial();
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * m_uAllocatedParticles),
                 m_pQuads, GL_DYNAMIC_DRAW);
    if (m_uVAOname) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        bindQuadAttributes();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * m_uAllocatedParticles),
                 m_pIndices, GL_STATIC_DRAW);
    // The vertex array object first: unbinding the index buffer while it is
    // bound would take the buffer out of it.
    if (m_uVAOname) ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    CCRect rect;
    if (texture != nullptr) {
        const CCSize size = texture->getContentSize();
        rect = CCRect(0, 0, size.width, size.height);
    }
    setTextureWithRect(texture, rect);
}

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect) {
    if (m_pTexture == nullptr || texture == nullptr || texture->getName() != m_pTexture->getName()) {
        CCParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& pointRect) { writeTexCoords(m_pTexture, pointRect); }

void CCParticleSystemQuad::writeTexCoords(CCTexture2D* texture, const CCRect& pointRect) {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const CCRect rect(pointRect.origin.x * scale, pointRect.origin.y * scale,
                      pointRect.size.width * scale, pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (texture != nullptr) {
        wide = static_cast<float>(texture->getPixelsWide());
        high = static_cast<float>(texture->getPixelsHigh());
    }
    // Nothing to map onto: the coordinates stay as they are.
    if (!(wide > 0) || !(high > 0)) return;

    const float left = rect.origin.x / wide;
    const float top = rect.origin.y / high;
    const float right = left + rect.size.width / wide;
    const float bottom = top + rect.size.height / high;

    ccV3F_C4B_T2F_Quad* quads = nullptr;
    unsigned int count = 0;
    if (m_pBatchNode != nullptr) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        if (atlas == nullptr || m_uAtlasIndex >= atlas->getCapacity()) return;
        quads = atlas->getQuads() + m_uAtlasIndex;
        count = atlas->getCapacity() - m_uAtlasIndex;
        // The run in the atlas is exactly the count; the quads after it are other systems'.
        if (count > m_uTotalParticles) count = m_uTotalParticles;
    } else {
        // Every own quad, also those above a lowered count: raising the count
        // again within the arrays brings them back into use.
        quads = m_pQuads;
        count = m_pQuads != nullptr ? m_uAllocatedParticles : 0;
    }
    for (unsigned int i = 0; i < count; ++i) {
        ccV3F_C4B_T2F_Quad& q = quads[i];
        q.bl.texCoords.u = left;
        q.bl.texCoords.v = bottom;
        q.br.texCoords.u = right;
        q.br.texCoords.v = bottom;
        q.tl.texCoords.u = left;
        q.tl.texCoords.v = top;
        q.tr.texCoords.u = right;
        q.tr.texCoords.v = top;
    }
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr) {
        CCLogCall("CCParticleSystemQuad::setDisplayFrame: no frame or a frame without a texture");
        return;
    }
    CCTexture2D* texture = spriteFrame->getTexture();
    if (m_pTexture == nullptr || texture->getName() != m_pTexture->getName()) setTexture(texture);
}

void CCParticleSystemQuad::updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition) {
    if (particle == nullptr) return;
    ccV3F_C4B_T2F_Quad* quad = nullptr;
    if (m_pBatchNode != nullptr) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        const unsigned int index = m_uAtlasIndex + particle->atlasIndex;
        if (atlas == nullptr || index < m_uAtlasIndex || index >= atlas->getCapacity()) return;
        quad = atlas->getQuads() + index;
    } else {
        if (m_pQuads == nullptr || m_uCurrentParticleIndex >= m_uAllocatedParticles) return;
        quad = m_pQuads + m_uCurrentParticleIndex;
    }

    const ccColor4F& c = particle->color;
    ccColor4B color;
    if (m_bOpacityModifyRGB) {
        color = {channelByte(c.r * c.a), channelByte(c.g * c.a), channelByte(c.b * c.a),
                 channelByte(c.a)};
    } else {
        color = {channelByte(c.r), channelByte(c.g), channelByte(c.b), channelByte(c.a)};
    }
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0) {
        // Positive rotation turns clockwise.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = cosf(r);
        const float sr = sinf(r);
        auto corner = [&](ccVertex3F& v, float dx, float dy) {
            v.x = x + dx * cr - dy * sr;
            v.y = y + dx * sr + dy * cr;
        };
        corner(quad->bl.vertices, -h, -h);
        corner(quad->br.vertices, h, -h);
        corner(quad->tr.vertices, h, h);
        corner(quad->tl.vertices, -h, h);
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void CCParticleSystemQuad::postStep() {
    if (m_pQuads == nullptr || m_pBuffersVBO[0] == 0) return;
    // Only the quads the next draw reads: those written by this update.
    unsigned int count = m_uCurrentParticleIndex;
    if (count > m_uAllocatedParticles) count = m_uAllocatedParticles;
    if (count == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadSize * count), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw() {
    // A batched system is drawn by its batch; it has no buffers of its own.
    if (m_pTexture == nullptr || m_pBatchNode != nullptr || m_pBuffersVBO[0] == 0) return;
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return;

    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    unsigned int count = m_uCurrentParticleIndex;
    if (count > m_uAllocatedParticles) count = m_uAllocatedParticles;
    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        bindQuadAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * kIndicesPerQuad), GL_UNSIGNED_SHORT,
                   nullptr);
    if (!m_uVAOname) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    CC_INCREMENT_GL_DRAWS(1);
    CC_INCREMENT_GL_QUADS(count);
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) return;
    CCParticleBatchNode* oldBatch = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);

    if (batchNode == nullptr) {
        // Standalone again: own quads with the batch's texture, own buffers.
        if (!allocMemory()) {
            m_uTotalParticles = m_uAllocatedParticles = m_uParticleCount = 0;
            return;
        }
        initIndices();
        setTexture(oldBatch->getTexture());
        setupBuffers();
    } else if (oldBatch == nullptr) {
        // Joining: the quads move into the run the batch reserved for this system.
        CCTextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas != nullptr && m_pQuads != nullptr && m_uAtlasIndex < atlas->getCapacity()) {
            unsigned int count = m_uTotalParticles;
            if (count > m_uAllocatedParticles) count = m_uAllocatedParticles;
            if (count > atlas->getCapacity() - m_uAtlasIndex) count = atlas->getCapacity() - m_uAtlasIndex;
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, kQuadSize * count);
            // Past the live particles the own quads still hold particles that
            // died (the own draw stops before them; the batch draws the whole
            // run): they collapse, keeping their texture coordinates for the
            // particles born there later.
            for (unsigned int i = m_uParticleCount; i < count; ++i) batchNode->disableParticle(m_uAtlasIndex + i);
        }
        // Without a texture of its own the quads have no texture coordinates
        // yet: the system takes the batch's whole texture.
        CCTexture2D* batchTexture = batchNode->getTexture();
        if (m_pTexture == nullptr && batchTexture != nullptr) {
            const CCSize size = batchTexture->getContentSize();
            writeTexCoords(batchTexture, CCRect(0, 0, size.width, size.height));
        }
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        releaseBuffers();
    }
}

void CCParticleSystemQuad::setTotalParticles(unsigned int totalParticles) {
    if (totalParticles > kMaxParticles) {
        CCLogCall("CCParticleSystemQuad::setTotalParticles: %u particles asked for, at most %u are "
              "possible",
              totalParticles, kMaxParticles);
        return;
    }
    // The system's run in the batch's atlas has exactly its count.
    if (m_pBatchNode != nullptr && totalParticles != m_uTotalParticles) {
        CCLogCall("CCParticleSystemQuad::setTotalParticles: a batched system cannot change its "
              "particle count");
        return;
    }

    if (totalParticles > m_uAllocatedParticles) {
        tCCParticle* particles =
            static_cast<tCCParticle*>(realloc(m_pParticles, totalParticles * sizeof(tCCParticle)));
        if (particles != nullptr) m_pParticles = particles;
        ccV3F_C4B_T2F_Quad* quads =
            static_cast<ccV3F_C4B_T2F_Quad*>(realloc(m_pQuads, totalParticles * kQuadSize));
        if (quads != nullptr) m_pQuads = quads;
        GLushort* indices = static_cast<GLushort*>(
            realloc(m_pIndices, totalParticles * kIndicesPerQuad * sizeof(GLushort)));
        if (indices != nullptr) m_pIndices = indices;
        // The blocks obtained are kept (each at least as large as before); the
        // counts stay, so nothing reads past what every array holds.
        if (particles == nullptr || quads == nullptr || indices == nullptr) return;

        for (unsigned int i = 0; i < totalParticles; ++i) m_pParticles[i] = tCCParticle();
        std::memset(m_pQuads, 0, totalParticles * kQuadSize);
        std::memset(m_pIndices, 0, totalParticles * kIndicesPerQuad * sizeof(GLushort));
        m_uAllocatedParticles = totalParticles;
        m_uTotalParticles = totalParticles;
        initIndices();
        setupBuffers();
    } else {
        m_uTotalParticles = totalParticles;
    }
    resetSystem();
}
