// CCTextureAtlas.cpp: quad bookkeeping, GL buffers and the batched draw.
#include "textures/CCTextureAtlas.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/CCCreateHelpers.h"
#include "platform/CCCommon.h"
#include "platform/CCGLContextObjects.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// Keeps an array of textured quads in memory, mirrors it in GL buffers and draws it from one
// texture in as few calls as the limits allow. Edits touch only the memory array; drawRange sends
// the quads to the vertex buffer when the dirty flag is set or the draw reaches past what was last
// uploaded. An init must succeed before the rest is used, since it makes the array, the indices
// and the buffers. Vertices are addressed in runs of kQuadsPerRun quads, so one short index
// pattern serves a larger atlas. Buffer names belong to the GL context they were made in and are
// made anew after it is replaced.
const size_t kQuadSize = sizeof(ccV3F_C4B_T2F_Quad);
// Two triangles of three indices each, sharing the four corners of the quad.
const size_t kIndicesPerQuad = 6;

// A capacity that no atlas holds, from a caller that makes an atlas of its
// own: no atlas is made, and the line says why (with the script's place).
bool refusedCapacity(unsigned int capacity) {
    if (capacity <= CCTextureAtlas::kMaxCapacity) return false;
    CCLogCallOncePerPlace("CCTextureAtlas: a capacity of %u quads is more than an atlas holds (%u); no atlas made",
                          capacity, CCTextureAtlas::kMaxCapacity);
    return true;
}

}  // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(nullptr),
      m_uVAOname(0),
      m_pBuffersVBO{0, 0},
      m_bDirty(false),
      m_uTotalQuads(0),
      m_uCapacity(0),
      m_pTexture(nullptr),
      m_pQuads(nullptr),
      m_uUploadedQuads(0),
      m_uUploadCount(0),
      m_uBufferQuads(0),
      m_uPointerRun(0) {
    // Paired with the remove in the destructor, so the registry does not keep a pointer to a
    // destroyed atlas.
    CCGLContextObjects<CCTextureAtlas>::add(this);
}

CCTextureAtlas::~CCTextureAtlas() {
    CCGLContextObjects<CCTextureAtlas>::remove(this);
    free(m_pQuads);
    free(m_pIndices);
    // The names are deleted only in the context that made them; in a later context the same
    // numbers may belong to other objects.
    if (m_uBuffersContext == ccGLContextSerial()) {
        if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) glDeleteBuffers(2, m_pBuffersVBO);
        if (m_uVAOname) {
            glDeleteVertexArraysOES(1, &m_uVAOname);
            // GL falls back to binding 0 when the bound vertex array is deleted. Going through the
            // helper that the draws use keeps its idea of the binding in step.
            ccGLBindVAO(0);
        }
    }
    CC_SAFE_RELEASE(m_pTexture);
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity) {
    if (refusedCapacity(capacity)) return nullptr;
    CCTextureAtlas* atlas = new CCTextureAtlas();
    return autoreleasedOrDeleted(atlas, atlas->initWithFile(file, capacity));
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    if (refusedCapacity(capacity)) return nullptr;
    CCTextureAtlas* atlas = new CCTextureAtlas();
    return autoreleasedOrDeleted(atlas, atlas->initWithTexture(texture, capacity));
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (texture == nullptr) return false;
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Repeats the limit for an init that was not reached through a create function.
    if (capacity > kMaxCapacity) return false;
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    // Retain comes before release, so passing the texture already held cannot destroy it in
    // between.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;

    // calloc of zero bytes may give null; an atlas of capacity 0 is still valid.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(capacity ? capacity : 1, kQuadSize));
    m_pIndices = static_cast<GLushort*>(
        calloc(capacity ? capacity * kIndicesPerQuad : 1, sizeof(GLushort)));
    if (m_pQuads == nullptr || m_pIndices == nullptr) {
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        CC_SAFE_RELEASE_NULL(m_pTexture);
        // After a failed allocation the atlas holds no arrays and no texture, and capacity 0 makes
        // the edit methods refuse every index.
        m_uCapacity = 0;
        return false;
    }
    setupIndices();
    setupBuffers();
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::setupIndices() {
    // Each run of kQuadsPerRun quads is drawn from its own first vertex on.
    for (unsigned int run = 0; run < m_uCapacity; run += kQuadsPerRun) {
        // The last run may be short. With runs of 1000, for example, a capacity of 2500 gives runs
        // of 1000, 1000 and 500 quads.
        const unsigned int quads = m_uCapacity - run < kQuadsPerRun ? m_uCapacity - run : kQuadsPerRun;
        ccFillQuadIndices(m_pIndices + run * kIndicesPerQuad, quads);
    }
}

void CCTextureAtlas::uploadIndices() {
    // The index pattern repeats every run, so one run's worth serves them all.
    const unsigned int quads = m_uCapacity < kQuadsPerRun ? m_uCapacity : kQuadsPerRun;
    // Fills whichever element buffer is bound, so the caller must bind m_pBuffersVBO[1] first.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(GLushort) * kIndicesPerQuad * quads), m_pIndices,
                 GL_STATIC_DRAW);
}

void CCTextureAtlas::setupBuffers() {
    // Without vertex array support m_uVAOname stays 0, and drawRange then sets the attributes and
    // the index buffer itself on each draw.
    if (ccGLVertexArraysLoaded()) {
        glGenVertexArraysOES(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    // Remembered so that contextReplaced and the destructor can tell whether the names still
    // belong to the current context.
    m_uBuffersContext = ccGLContextSerial();
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * m_uCapacity), m_pQuads,
                 GL_DYNAMIC_DRAW);
    if (m_uVAOname) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        // The attribute pointers record the array buffer bound at this moment, so the vertex
        // buffer has to be bound before this call.
        ccBindQuadAttributes(0);
        m_uPointerRun = 0;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    uploadIndices();
    // The vertex array remembers its element buffer binding. It must be unbound before the element
    // buffer is, or it would record 0 and its draws would have no indices.
    if (m_uVAOname) ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
    m_uBufferQuads = m_uCapacity;
}

void CCTextureAtlas::contextReplaced() {
    // Nothing to do when no buffers were ever made, or when they were already made in the current
    // context.
    if ((m_pBuffersVBO[0] == 0 && m_pBuffersVBO[1] == 0) || m_uBuffersContext == ccGLContextSerial()) return;
    // The old names are dropped without deleting them, because they died with their context.
    // setupBuffers then fills new buffers from the memory array, which does not depend on GL.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_uVAOname = 0;
    setupBuffers();
    m_bDirty = true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

// The quads are marked changed in advance, since the caller may write through the pointer. A later
// resizeCapacity can move the array, so the pointer should not be kept across it.
ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    m_bDirty = true;
    return m_pQuads;
}

void CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    if (quad == nullptr || index >= m_uCapacity) return;
    // Writing past the used quads extends the count: with 3 in use, index 7 makes it 8, and quads
    // 3 to 6 are drawn with whatever the array holds there.
    if (index + 1 > m_uTotalQuads) m_uTotalQuads = index + 1;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    if (quad == nullptr || index >= m_uCapacity || m_uTotalQuads >= m_uCapacity) return;
    // An index beyond the end appends instead of leaving a gap; insertQuads refuses such an index.
    if (index > m_uTotalQuads) index = m_uTotalQuads;
    ++m_uTotalQuads;
    // The count is already raised, hence the minus 1. With 5 quads and index 2 it becomes 6,
    // remaining is 3, and quads 2 to 4 move to 3 to 5.
    const unsigned int remaining = m_uTotalQuads - 1 - index;
    if (remaining > 0) {
        std::memmove(&m_pQuads[index + 1], &m_pQuads[index], kQuadSize * remaining);
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index,
                                 unsigned int amount) {
    // The room is found by subtraction, which cannot wrap because the used count never exceeds the
    // capacity; adding amount to the count could overflow.
    if (quads == nullptr || amount == 0 || index > m_uTotalQuads ||
        amount > m_uCapacity - m_uTotalQuads) {
        return;
    }
    const unsigned int remaining = m_uTotalQuads - index;
    m_uTotalQuads += amount;
    if (remaining > 0) {
        std::memmove(&m_pQuads[index + amount], &m_pQuads[index], kQuadSize * remaining);
    }
    std::memcpy(&m_pQuads[index], quads, kQuadSize * amount);
    m_bDirty = true;
}

void CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex) {
    moveQuadsFromIndex(oldIndex, 1, newIndex);
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index) { removeQuadsAtIndex(index, 1); }

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount) {
    // A range reaching past the used quads is refused whole, not trimmed. Comparing with the
    // difference avoids an overflow in index + amount.
    if (amount == 0 || index >= m_uTotalQuads || amount > m_uTotalQuads - index) return;
    const unsigned int remaining = m_uTotalQuads - (index + amount);
    m_uTotalQuads -= amount;
    if (remaining > 0) {
        std::memmove(&m_pQuads[index], &m_pQuads[index + amount], kQuadSize * remaining);
    }
    m_bDirty = true;
}

void CCTextureAtlas::removeAllQuads() { m_uTotalQuads = 0; }

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity) {
    if (newCapacity == m_uCapacity) return true;
    if (newCapacity > kMaxCapacity) return false;
    const unsigned int oldCapacity = m_uCapacity;

    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(
        realloc(m_pQuads, kQuadSize * (newCapacity ? newCapacity : 1)));
    // Each pointer is taken over as soon as its realloc succeeds, because the old block is gone by
    // then even if the other realloc fails.
    if (quads != nullptr) m_pQuads = quads;
    GLushort* indices = static_cast<GLushort*>(realloc(
        m_pIndices, sizeof(GLushort) * kIndicesPerQuad * (newCapacity ? newCapacity : 1)));
    if (indices != nullptr) m_pIndices = indices;
    if (quads == nullptr || indices == nullptr) {
        // realloc left the old block in place where it failed: free each once.
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        m_uCapacity = m_uTotalQuads = 0;
        return false;
    }
    if (newCapacity > oldCapacity) {
        // realloc leaves the added tail undefined; it is zeroed to match what calloc gives a new
        // atlas.
        std::memset(&m_pQuads[oldCapacity], 0, kQuadSize * (newCapacity - oldCapacity));
    }
    m_uCapacity = newCapacity;
    if (m_uTotalQuads > newCapacity) m_uTotalQuads = newCapacity;
    setupIndices();

    // With no vertex array bound, the element buffer bindings below change no recorded state. The
    // buffer names stay the same, so this atlas's own vertex array finds the new storage without
    // being set up again.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * m_uCapacity), m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    uploadIndices();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
    m_uBufferQuads = m_uCapacity;
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount) {
    // Trimmed to the free room; the quads added to the count are those already lying in the array.
    if (amount > m_uCapacity - m_uTotalQuads) amount = m_uCapacity - m_uTotalQuads;
    m_uTotalQuads += amount;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount,
                                        unsigned int newIndex) {
    if (oldIndex == newIndex || amount == 0) return;
    // newIndex is where the block starts after the move, so the last valid one is the used count
    // less amount: 8 for 2 quads out of 10.
    if (oldIndex >= m_uTotalQuads || amount > m_uTotalQuads - oldIndex ||
        newIndex > m_uTotalQuads - amount) {
        return;
    }
    // The block is copied aside because the shift below overwrites its place.
    std::vector<ccV3F_C4B_T2F_Quad> saved(m_pQuads + oldIndex, m_pQuads + oldIndex + amount);
    // Moving 2 quads from 6 to 1 shifts quads 1 to 5 up to 3 to 7; moving 2 from 1 to 6 shifts
    // quads 3 to 7 down to 1 to 5. The saved block then fills the gap.
    if (newIndex < oldIndex) {
        std::memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex],
                     kQuadSize * (oldIndex - newIndex));
    } else {
        std::memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount],
                     kQuadSize * (newIndex - oldIndex));
    }
    std::memcpy(&m_pQuads[newIndex], saved.data(), kQuadSize * amount);
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex) {
    if (index >= m_uTotalQuads || newIndex >= m_uCapacity) return;
    unsigned int count = m_uTotalQuads - index;
    // Cut at the capacity, not at the used count, which stays as it is. With capacity 10, 8 in
    // use, index 2 and newIndex 5, the 6 quads become 5 and land in 5 to 9.
    if (count > m_uCapacity - newIndex) count = m_uCapacity - newIndex;
    std::memmove(&m_pQuads[newIndex], &m_pQuads[index], kQuadSize * count);
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount) {
    if (index >= m_uCapacity) return;
    if (amount > m_uCapacity - index) amount = m_uCapacity - index;
    std::memset(&m_pQuads[index], 0, kQuadSize * amount);
}

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned int n) { drawNumberOfQuads(n, 0); }

void CCTextureAtlas::uploadQuads(unsigned int count) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(kQuadSize * count);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    if (count <= m_uBufferQuads) {
        // The storage is reused: orphaning it every frame made the driver free and
        // fault in the whole buffer again each time.
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_pQuads);
    } else {
        glBufferData(GL_ARRAY_BUFFER, bytes, m_pQuads, GL_DYNAMIC_DRAW);
        m_uBufferQuads = count;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = count;
    ++m_uUploadCount;
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) { drawRange(n, start, true); }

void CCTextureAtlas::drawQuadsWhole() { drawRange(m_uTotalQuads, 0, false); }

void CCTextureAtlas::drawRange(unsigned int n, unsigned int start, bool splitAtChunks) {
    if (start >= m_uTotalQuads) return;
    // start is below the used count here, so the subtraction cannot wrap, and asking for too many
    // quads draws up to the last one.
    if (n > m_uTotalQuads - start) n = m_uTotalQuads - start;
    if (n == 0 || m_pTexture == nullptr) return;

    ccGLBindTexture2D(m_pTexture->getName());
    // Every used quad goes up, not only those this draw reads: a later, larger
    // draw without changes must not read past what the buffer holds.
    if (m_bDirty || start + n > m_uUploadedQuads) {
        uploadQuads(m_uTotalQuads);
        m_bDirty = false;
    }

    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    }
    // Needed even with a vertex array, since its state does not include this binding and
    // re-pointing the attributes in the loop reads it.
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    for (unsigned int done = 0; done < n;) {
        const unsigned int quad = start + done;
        // With runs of 1000, for example, quad 2500 is quad 500 of run 2, and at most 500 quads
        // fit in that call before the next run begins.
        const unsigned int run = quad / kQuadsPerRun;
        const unsigned int inRun = quad % kQuadsPerRun;
        unsigned int count = kQuadsPerRun - inRun;
        if (count > n - done) count = n - done;
        if (splitAtChunks && count > ccQuadChunkRoom()) count = ccQuadChunkRoom();
        // The indices count from the start of a run, so the attribute pointers must move to that
        // run's first vertex. A vertex array keeps the pointers between draws, so they are set
        // again only when the run changes.
        if (!m_uVAOname || run != m_uPointerRun) {
            ccBindQuadAttributes(run * kQuadsPerRun);
            if (m_uVAOname) m_uPointerRun = run;
        }
        // The byte offset skips the indices of the earlier quads in the run: 12 bytes a quad, so
        // inRun 10 starts at byte 120.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * kIndicesPerQuad),
                       GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(sizeof(GLushort) * kIndicesPerQuad * inRun));
        // Counts the calls after the first; the increment after the loop counts the first, so
        // three pieces add up to 3.
        if (done > 0) CC_INCREMENT_GL_DRAWS(1);
        ccQuadChunkSent(count);
        done += count;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!m_uVAOname) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    CC_INCREMENT_GL_DRAWS(1);
}
