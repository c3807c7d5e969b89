// ccFPSImages.h: the PNG of the digit glyphs shown by the director's
// statistics labels: 256x32 RGBA, 12x32 cells for consecutive characters
// starting at "." (so "0" is the third cell).
#pragma once

extern const unsigned char cc_fps_images_png[];

// Byte length of cc_fps_images_png.
unsigned int cc_fps_images_len(void);
