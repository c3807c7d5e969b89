// CCTextureAtlas.h: an array of textured, coloured quads sharing one texture, drawn
// in one indexed call. Quad edits mark the atlas dirty; the upload happens once, at
// the next draw.
#ifndef ENGINE_TEXTURES_CCTEXTUREATLAS_H
#define ENGINE_TEXTURES_CCTEXTUREATLAS_H

#include "base/CCObject.h"
#include "platform/CCGL.h"
#include "shaders/ccQuadQueue.h"
#include "textures/ccVertexTypes.h"

class CCTexture2D;

class CCTextureAtlas : public CCObject {
public:
    // Indices are 16-bit, so one draw call reaches at most this many quads; larger
    // atlases draw in runs of it, each with the vertex pointers moved forward.
    static const unsigned int kQuadsPerRun = kCCQuadsPerDrawCall;
    static const unsigned int kMaxCapacity = 1024 * 1024;

    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // Null when the file gives no texture.
    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* file, unsigned int capacity);
    // False when the capacity is above kMaxCapacity or memory runs out.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    // The operations below ignore indices outside the capacity (and, where a quad
    // must exist, outside the used quads) instead of writing past the arrays.
    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Needs a free slot: does nothing when the atlas is full.
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuadFromIndex(unsigned int fromIndex, unsigned int newIndex);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeQuadsStartingAt(unsigned int index, unsigned int amount) {
        removeQuadsAtIndex(index, amount);
    }
    void removeAllQuads();
    bool resizeCapacity(unsigned int newCapacity);
    void increaseTotalQuadsWith(unsigned int amount);
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads();
    void drawNumberOfQuads(unsigned int n);
    // Draws are cut to the used quads.
    void drawNumberOfQuads(unsigned int n, unsigned int start);
    // Draws every used quad as drawQuads() does, but in one draw however far it
    // runs past the end of a chunk of submission (ccQuadQueueSetChunk): the chunk
    // ends after it. The rasteriser takes the chunks one after another, each
    // waiting on its busiest tile: a batch of particles, crowded around a few
    // emitters, split into chunks drew a frame at up to 1.5 times the time.
    void drawQuadsWhole();

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    virtual void setTexture(CCTexture2D* texture);
    // Marks the atlas dirty: the caller may change the quads in place.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

    bool isDirty() { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }
    // How many times the quads were sent to GL (for tests and statistics).
    unsigned int getUploadCount() { return m_uUploadCount; }

private:
    CCTextureAtlas(const CCTextureAtlas&) = delete;
    CCTextureAtlas& operator=(const CCTextureAtlas&) = delete;

    void setupIndices();
    void setupBuffers();
    // In a context made after the one the buffers were made in: new buffers
    // with the quads (the old names are never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;
    void uploadQuads(unsigned int count);
    void uploadIndices();
    void drawRange(unsigned int n, unsigned int start, bool splitAtChunks);

    GLushort* m_pIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    // The GL context the buffers were made in (ccGLContextSerial): a context
    // made after it closed may have given their names to others' buffers.
    unsigned int m_uBuffersContext = 0;
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;
    // Quads the vertex buffer holds since the last upload; a draw that reads more
    // uploads again.
    unsigned int m_uUploadedQuads;
    unsigned int m_uUploadCount;
    // Quads the vertex buffer's storage has room for.
    unsigned int m_uBufferQuads;
    // The run the vertex array object's pointers start at.
    unsigned int m_uPointerRun;
};

#endif  // ENGINE_TEXTURES_CCTEXTUREATLAS_H
