// ccQuadChunks.h: the schedule of chunked submission.
#ifndef ENGINE_SHADERS_CCQUADCHUNKS_H
#define ENGINE_SHADERS_CCQUADCHUNKS_H

// Chunked submission: while a visit goes on, the GL command stream is flushed
// each time a chunk of quads has been sent to GL (by the queue or a texture
// atlas), so that a software rasteriser can work on them while the rest of the
// scene is visited; the picture is the same. The first chunk of a visit holds
// quads quads; 0 quads: no chunks. With spread 0, or before any visit has been
// counted, each later chunk is growth times the one before. Otherwise each later
// chunk holds 1/spread of the quads of the largest recent visit (that count fades
// by a sixteenth a visit), or quads * growth when that is more. Setting a
// schedule forgets the counts.
// On by default with the sizes below: on a software rasteriser a frame of 10,000
// sprites drawn one by one takes about a sixth less, of 1,000 a tenth, batched
// ones a little less (the render bench's BM_ChunkedSprites compares schedules).
// The driver holds each flushed chunk in a scene of its own until it is drawn,
// and keeps the scenes it made for later frames: chunks growing by 4 from 256
// (up to 4,624 quads of 10,000) raised the game's peak memory at 10,000 sprites
// by 3.5-5 MiB over one flush a frame, even quarters by 1-2.5 (bench_startup).
const unsigned int kCCQuadQueueChunk = 256;
const unsigned int kCCQuadQueueChunkGrowth = 4;
const unsigned int kCCQuadQueueChunkSpread = 4;
void ccQuadQueueSetChunk(unsigned int quads, unsigned int growth = 1, unsigned int spread = 0);
// Quads a draw may still send before the current chunk ends (~0u when the
// submission is not chunked): a draw of more is split there.
unsigned int ccQuadChunkRoom();
// Counts quads sent to GL; ends the chunk (flushing GL) when it is full.
void ccQuadChunkSent(unsigned int quads);

// Quads the current chunk still takes (~0u when the submission is not chunked),
// and the lesser of that and the queue's room (ccQuadChunksSetRoom): where the
// queue's quick way stops.
extern unsigned int g_uQuadChunkLeft;
extern unsigned int g_uQuadChunkLimit;
void ccQuadChunksSetRoom(unsigned int room);

// The first chunk of an outermost visit starts, and at its end (its quads drawn)
// the count of its quads joins the recent ones.
void ccQuadChunksStartVisit();
void ccQuadChunksEndVisit();

#endif  // ENGINE_SHADERS_CCQUADCHUNKS_H
