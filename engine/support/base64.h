// base64.h: decoding of base64 text (tile-map layers, particle textures).
#pragma once

// Decodes the standard alphabet; bytes outside it (line breaks, spaces) are
// skipped and the first "=" ends the text. Returns the decoded length with
// *out a new[] buffer owned by the caller, or 0 with *out null on error.
unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);
