// BenchWindow.h: the headless GL surface the drawing benchmarks share, and the
// projection a frame of theirs starts from.
#ifndef BENCH_SUPPORT_BENCHWINDOW_H
#define BENCH_SUPPORT_BENCHWINDOW_H

class PlatformWindow;

// A headless width x height window with its context current, the GL
// extensions loaded, an autorelease pool pushed and the director's window size
// set. Opened by the first call, kept for the process; later calls get the
// same window whatever size they ask for. Null when no window could be made.
PlatformWindow* benchWindow(int width, int height);

// Viewport and an orthographic projection of width x height points with the
// origin at the bottom left; the modelview matrix is the identity.
void benchOrthoFrame(int width, int height);

#endif
