// ccQuadQueue.h: textured quads of sprites drawn outside a batch node, collected in
// draw order and sent to GL in as few calls as possible. Consecutive quads with the
// same program, texture, blend function and projection share one draw call; anything
// else that touches GL state through the state cache (ccGLStateCache) sends the
// collected quads first, so the order on screen stays the order of the scene.
// Code that changes GL state behind the cache's back (stencil, framebuffer, scissor,
// viewport) calls ccQuadQueueFlush first.
#ifndef ENGINE_SHADERS_CCQUADQUEUE_H
#define ENGINE_SHADERS_CCQUADQUEUE_H

#include <cstddef>

#include "base/CCAffineTransform.h"
#include "shaders/ccQuadChunks.h"
#include "base/ccTypes.h"
#include "platform/CCGL.h"
#include "textures/ccVertexTypes.h"

class CCGLProgram;

// Quads waiting to be drawn; the state cache flushes when it is not zero.
extern unsigned int g_uQuadQueuePending;

// Queues a quad given in the current model-view space. Returns false when it cannot
// be queued (a program other than the default textured one, a projective
// model-view): the caller then draws it itself. Outside a visit, or with the queue
// turned off, the quad is drawn at once, through the same path.
bool ccQuadQueueAdd(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                    const ccV3F_C4B_T2F_Quad& quad);

// Queues the rectangle of a colour layer: positions and colours in the order of
// its triangle strip (bl, br, tl, tr), in the current model-view space, drawn as
// that strip's two triangles. Returns false, with nothing queued, for a program
// other than the default position-colour one or a projective model-view: the
// caller then draws it itself. Solid panels of a GUI screen each drew alone with
// their own model-view uniform: a screen of 500 panels took 5.1 M instructions a
// frame on the main thread, 1.9 M with the layers queued (consecutive layers
// share one draw and the uniforms stay unchanged).
bool ccQuadQueueAddColorRect(CCGLProgram* program, const ccBlendFunc& blend, const ccVertex2F positions[4],
                             const ccColor4F colors[4]);

// Queues count quads given in the current model-view space (a small batch
// node's) without moving them: the batch they join draws them with the product
// of the projection and the model-view that their own draw gives the default
// program, in a slot of their own (kCCPlacedQuadSlots a batch), so they land on
// the very pixels their own draw paints. Returns false, with nothing queued, for
// a program other than the default textured one: the caller draws them itself.
// A GUI screen's nine-patches each drew alone; on the software rasteriser every
// draw that changes texture, program or constants stores a 33 KB copy of the
// fragment state.
bool ccQuadQueueAddPlaced(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                          const ccV3F_C4B_T2F_Quad* quads, unsigned int count);

// Queues a sprite's own quad: its corners are the rectangle from bl to tr at z 0 in
// the node's space (tl = (bl.x, tr.y), br = (tr.x, bl.y)), which nodeToParent with
// vertexZ (the node's model matrix) takes into the current model-view space. The
// quad gets the vertices that pushing the matrix stack, multiplying it by that
// matrix and calling ccQuadQueueAdd would give it (to the sign of a zero), without
// touching the stack: the current matrices are read again only when the stack has
// changed since the last quad, so siblings share one read. Returns false, with
// nothing queued, where ccQuadQueueAdd would refuse (also for a transform that is
// not finite), and while direct sprites are off: the caller then takes the stack.
bool ccQuadQueueAddRect(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                        const ccV3F_C4B_T2F_Quad& quad, const CCAffineTransform& nodeToParent,
                        float vertexZ);

// Off: ccQuadQueueAddRect refuses every quad, so plain sprites visit
// through the matrix stack as any node does (used to compare output with and
// without the shortcut).
void ccQuadQueueSetDirectSprites(bool enabled);
bool ccQuadQueueDirectSprites();


// Draws the collected quads now.
void ccQuadQueueFlush();
inline void ccQuadQueueFlushIfPending() {
    if (g_uQuadQueuePending != 0) ccQuadQueueFlush();
}

// Textures one draw may take. Quads of the default textured program and one blend
// function whose textures differ join one batch while it has a texture unit left
// for theirs, and a batch of several textures draws once with a program that
// picks each vertex's unit (CCShaderCache::programForTextureUnits); a batch of one
// texture draws as before, with the default program. On the software rasteriser
// every draw that changes texture stores a 33 KB copy of the fragment state: a
// GUI screen of widgets from one sheet with text labels (each its own texture)
// between them drew a batch per label. 1: a batch keeps to one texture.
// The rasteriser samples every unit of the program for every pixel (it runs
// every branch) and leaves its fast path for single-texture programs, so units
// cost the raster threads what they save the main thread. On the 500-widget
// screen of bench/gui (callgrind, million instructions a frame: main thread /
// busiest raster thread / all raster threads): 1 unit 25.2 / 11.1 / 61,
// 2 units 17.0 / 12.3 / 76, 4 units 11.4 / 13.8 / 108, 8 units 9.5 / 21.6 / 151.
// Two units halve the frame's longer thread against the engine before colour
// layers and several textures were batched (35.2 / 10.0 / 61) while the frame's
// work in all threads stays below it, so a loaded machine, where the raster
// threads wait for cores, does not draw it slower; with four it did (wall-clock
// frames at a load of 10 on 8 cores).
// While the batch has no unit left, quads in eye space of other textures are
// deferred past it (up to 32, of up to kCCQuadQueueDeferredUnits textures, one
// when the setting is 1) and drawn right after it by a draw of their own, as long
// as the quads that join the batch after them share no pixel with them (their
// footprints on screen, with a margin, do not meet): the picture is the same.
// The labels of a GUI screen lie beside its widgets, which come from one sheet:
// the widgets keep to a batch of two units and the labels between them gather in
// the deferred draw, whose few pixels pay for its units. On the 500-widget screen
// of bench/gui (callgrind, million instructions a frame, main thread / all raster
// threads): 17.5 / 76 with nothing deferred, 12.6 / 83 with four units deferred
// (102 draws instead of 213), 11.1 / 94 with eight (74).
// Units move work from the main thread to the raster threads, which pays where
// the rasteriser has threads to spare. With two (a two-core machine, or
// LP_NUM_THREADS=2) the raster threads are the longer: on that screen the busiest
// takes 41.4 M a frame, against 35.2 M on the longer thread (the main one) of the
// engine before colour layers and several textures were batched, and 33.8 M with
// the setting 1 (313 draws); a frame on two cores takes as long as that engine's
// (8.6 ms against 8.4; 7.8 with the setting 1).
const unsigned int kCCQuadQueueTextureUnits = 2;
const unsigned int kCCQuadQueueDeferredUnits = 4;
void ccQuadQueueSetTextureUnits(unsigned int units);
unsigned int ccQuadQueueTextureUnits();

// The setting that suits a renderer (GL_RENDERER's text) whose pixels are filled
// by fillThreads threads of the processor (0: by the thread that draws). A
// software rasteriser with fewer than four keeps a batch to one texture: its
// raster threads are then the frame's longer work, and units only add to them
// (the 500-widget screen of bench/gui with two raster threads, million
// instructions a frame, main thread / busiest raster thread: 12.5 / 41.4 with
// two units, 22.7 / 30.6 with one). Any other renderer gets
// kCCQuadQueueTextureUnits.
unsigned int ccQuadQueueTextureUnitsFor(const char* renderer, unsigned int fillThreads);
// Sets the texture units that suit the current context's renderer on this
// machine: the software rasteriser fills on LP_NUM_THREADS threads where that
// is set, else on one a processor (none where there is one processor). The
// application calls it once its view is made.
void ccQuadQueueSuitRenderer();

// Off: every quad gets its own draw call (used to compare output with and without
// merging).
void ccQuadQueueSetEnabled(bool enabled);
bool ccQuadQueueIsEnabled();

// Drops collected quads and forgets the default program: the shader cache was
// purged or the GL context lost.
void ccQuadQueueReset();

// 16-bit indices reach 65536 vertices: at most this many quads per draw call.
const unsigned int kCCQuadsPerDrawCall = 16384;

// Writes the indices of quads quads (two triangles each, in the order of a
// sprite's strip) into out, which holds quads * 6 values.
void ccFillQuadIndices(GLushort* out, unsigned int quads);

// Points the position, colour and texture-coordinate arrays at the quads of
// ccV3F_C4B_T2F_Quad in the bound vertex buffer, quad first on.
void ccBindQuadAttributes(std::size_t first);

// Draws count quads of ccV3F_C4B_T2F_Quad from the bound vertex buffer, quad
// first on, through the bound index buffer of kCCQuadsPerDrawCall quads'
// indices: one draw call per kCCQuadsPerDrawCall quads, each counted. The
// program, texture, blend function and attribute arrays are the caller's.
void ccDrawQuadsFromBoundBuffers(std::size_t first, unsigned int count);

// Marks a node visit: when the outermost visit ends, what it collected is drawn,
// so a caller reading pixels after visit() sees everything.
struct ccQuadQueueVisitScope {
    ccQuadQueueVisitScope();
    ~ccQuadQueueVisitScope();
    ccQuadQueueVisitScope(const ccQuadQueueVisitScope&) = delete;
    ccQuadQueueVisitScope& operator=(const ccQuadQueueVisitScope&) = delete;
};

#endif  // ENGINE_SHADERS_CCQUADQUEUE_H
