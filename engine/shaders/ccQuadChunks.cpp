// ccQuadChunks.cpp: chunked submission (see ccQuadChunks.h): while a visit goes
// on, the GL command stream is flushed whenever a chunk of quads has been sent.
#include "shaders/ccQuadChunks.h"

#include "platform/CCGL.h"
#include "shaders/ccGLStateCache.h"

unsigned int g_uQuadChunkLeft = ~0u;
unsigned int g_uQuadChunkLimit = 0;

namespace {

const unsigned int kNoChunk = ~0u;
unsigned int s_chunkFirst = kCCQuadQueueChunk;         // the first chunk of a visit; 0: not chunked
unsigned int s_chunkGrowth = kCCQuadQueueChunkGrowth;  // each later chunk is this many times the last
unsigned int s_chunkSpread = kCCQuadQueueChunkSpread;  // 0, or later chunks are this part of s_recentQuads
unsigned int s_chunkSize = 0;     // the current chunk
unsigned int s_visitQuads = 0;    // quads the current outermost visit sent, while chunked
unsigned int s_recentQuads = 0;   // the largest of the recent visits' counts, fading
unsigned int s_queueRoom = 0;     // the quad queue's room

void updateLimit() { g_uQuadChunkLimit = g_uQuadChunkLeft < s_queueRoom ? g_uQuadChunkLeft : s_queueRoom; }

}  // namespace

void ccQuadQueueSetChunk(unsigned int quads, unsigned int growth, unsigned int spread) {
    s_chunkFirst = quads;
    s_chunkGrowth = growth != 0 ? growth : 1;
    s_chunkSpread = spread;
    s_recentQuads = 0;
}

namespace {

// size times the growth, saturated below kNoChunk.
unsigned int grownChunk(unsigned int size) {
    const unsigned int grown = size * s_chunkGrowth;
    return grown / s_chunkGrowth == size && grown < kNoChunk ? grown : kNoChunk - 1;
}

// The chunk after one of size: growth times it, or, with a spread and a count of
// recent visits, their even share (at least the first chunk times growth).
unsigned int nextChunk(unsigned int size) {
    if (s_chunkSpread == 0 || s_recentQuads == 0) return grownChunk(size);
    const unsigned int least = grownChunk(s_chunkFirst);
    const unsigned int share = s_recentQuads / s_chunkSpread;
    return share > least ? share : least;
}

}  // namespace

unsigned int ccQuadChunkRoom() { return g_uQuadChunkLeft; }

void ccQuadChunkSent(unsigned int quads) {
    CC_INCREMENT_GL_QUADS(quads);
    if (g_uQuadChunkLeft == kNoChunk) return;
    s_visitQuads = kNoChunk - s_visitQuads > quads ? s_visitQuads + quads : kNoChunk - 1;
    if (quads < g_uQuadChunkLeft) {
        g_uQuadChunkLeft -= quads;
    } else {
        // The chunk is complete: the rasteriser may start on it while the rest is sent.
        glFlush();
        s_chunkSize = nextChunk(s_chunkSize);
        g_uQuadChunkLeft = s_chunkSize;
    }
    updateLimit();
}

void ccQuadChunksSetRoom(unsigned int room) {
    s_queueRoom = room;
    updateLimit();
}

void ccQuadChunksStartVisit() {
    if (s_chunkFirst == 0) return;
    s_chunkSize = s_chunkFirst;
    g_uQuadChunkLeft = s_chunkFirst;
    s_visitQuads = 0;
    updateLimit();
}

void ccQuadChunksEndVisit() {
    if (g_uQuadChunkLeft != kNoChunk) {
        // A scene's visits alternate with small ones (notifications, statistics):
        // the largest recent count fades slowly instead of following each.
        const unsigned int faded = s_recentQuads - s_recentQuads / 16;
        s_recentQuads = s_visitQuads > faded ? s_visitQuads : faded;
    }
    g_uQuadChunkLeft = kNoChunk;
    updateLimit();
}
