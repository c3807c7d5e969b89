// TGAlib.h: loading of TGA images (the tile-map atlas keeps its tile indices
// as TGA pixels). Uncompressed true-colour and grey images and run-length
// encoded true-colour images; colour-mapped images are refused.
#pragma once

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,   // pixel data shorter than the header says
    TGA_ERROR_INDEXED_COLOR = 3,  // colour-mapped image
    TGA_ERROR_MEMORY = 4,         // header too short or unusable, or no memory
    TGA_ERROR_COMPRESSED_FILE = 5 // an image type other than 1, 2, 3 and 10
};

// A plain C record: tgaLoad allocates it and tgaDestroy frees it.
typedef struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    signed short width;
    signed short height;
    // width * height * pixelDepth / 8 bytes, rows bottom to top, red first.
    unsigned char* imageData;
    // 1 while the rows are still in the file's top-to-bottom order.
    int flipped;
} ccTGAImage;

// Reads the file through the file utilities. Null when it cannot be read;
// otherwise a record whose status tells the outcome.
ccTGAImage* tgaLoad(const char* pszFilename);

// The same from bytes in memory (not taken over). Null only without memory.
ccTGAImage* tgaLoadFromData(const unsigned char* data, unsigned long size);

// Frees the pixels and the record; null does nothing.
void tgaDestroy(ccTGAImage* psInfo);

// Pixel buffers above this size are refused (status TGA_ERROR_MEMORY).
const unsigned long kTGAMaxImageBytes = 256UL * 1024 * 1024;
