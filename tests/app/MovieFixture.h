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

#endif
