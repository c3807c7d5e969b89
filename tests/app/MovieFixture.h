// MovieFixture.h: writes tiny movies for the decoder tests, so the project
// ships no binary movie.
#ifndef TESTS_APP_MOVIEFIXTURE_H
#define TESTS_APP_MOVIEFIXTURE_H

#include <array>
#include <string>
#include <vector>

using Rgb = std::array<unsigned char, 3>;

// An MPEG-4 part 2 video in an MP4 file: one frame per colour, each a solid
// fill, at fps frames per second. False when the encoder fails.
bool writeTestMovie(const std::string& path, int width, int height, const std::vector<Rgb>& colours,
                    int fps);

// A raw 4:2:0 movie in a YUV4MPEG2 file, frames frames at 25 per second: no
// encoder, so every size is exact. Chroma is neutral and each pixel's luma is
// its own (see y4mGrey), so the decoded picture shows where each row landed.
bool writeY4mMovie(const std::string& path, int width, int height, int frames);

// The grey level (0-255, as RGB) the pixel at x, y of the given frame of a
// movie from writeY4mMovie decodes to, before rounding by the converter.
double y4mGrey(int x, int y, int frame);

#endif
