// ZipUtils.h: inflation of zlib and gzip data and decompression of zstd data
// in memory, whole gzip files and the engine's ".ccz" container. Every buffer handed out through an out
// parameter belongs to the caller, who frees it with delete[].
#pragma once

// Inflates a zlib or gzip stream (told apart by its header) into a buffer
// that starts at outLengthHint bytes and doubles as needed. Returns the
// inflated length, or 0 with *out null on failure (also for truncated input,
// which stops making progress).
unsigned int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                     unsigned char** out, unsigned int outLengthHint);

// The same, refusing a stream that inflates past maxLength bytes (data from
// outside, such as images embedded in resource files).
unsigned int ccInflateMemoryWithHintAndLimit(const unsigned char* in, unsigned int inLength,
                                             unsigned char** out, unsigned int outLengthHint,
                                             unsigned int maxLength);

// ccInflateMemoryWithHint with a 256 KB first buffer.
unsigned int ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Reads and inflates a whole gzip file (path used unchanged). The length, or
// -1 with *out null.
int ccInflateGZipFile(const char* path, unsigned char** out);

// Reads a ".ccz" file through the file utilities (so the name is resolved on
// the search paths). The uncompressed length, or -1 with *out null.
int ccInflateCCZFile(const char* filename, unsigned char** out);

// Same, from bytes already in memory.
int ccInflateCCZData(const unsigned char* data, unsigned long length, unsigned char** out);

// A CCZ header announcing more than this is refused.
const unsigned int kCCZMaxUncompressedLength = 256u * 1024u * 1024u;

// Inflates a zlib or gzip stream into at most `limit` bytes: data that comes
// from outside and must have a known size is never inflated further. Returns
// the inflated length, or 0 with *out null when the stream is bad or longer.
unsigned int ccInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                      unsigned char** out, unsigned int limit);

// The same for zstd frames (one or more in a row): at most `limit` bytes, or 0
// with *out null when a frame is bad, cut short or longer.
unsigned int ccZstdDecompressMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                             unsigned char** out, unsigned int limit);
