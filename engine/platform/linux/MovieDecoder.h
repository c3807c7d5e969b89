// MovieDecoder.h: decodes the video stream of a movie file into RGBA frames,
// one at a time, for the movie player. The decoding library stays behind
// this header.
#ifndef PLATFORM_LINUX_MOVIEDECODER_H
#define PLATFORM_LINUX_MOVIEDECODER_H

#include <memory>
#include <string>
#include <vector>

class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Opens the file's best video stream; false, with a log line, when the file
    // cannot be read or has no video stream that can be decoded. Closes
    // whatever was open before.
    bool open(const std::string& path);
    void close();
    bool isOpen() const;

    // Size of the decoded frames in pixels; 0 when nothing is open.
    int getWidth() const;
    int getHeight() const;
    // Seconds per frame as the stream declares it (1/25 when it does not say).
    double getFrameInterval() const;

    // Decodes the next frame into rgba: width * height * 4 bytes, rows from
    // the top, straight (not premultiplied) alpha of 255. pts receives its
    // display time in seconds from the start of the movie. False at the end of
    // the movie or on a decoding error; the decoder then stays at the end.
    bool nextFrame(std::vector<unsigned char>& rgba, double* pts);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

#endif
