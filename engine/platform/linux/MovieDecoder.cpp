// MovieDecoder.cpp: the movie decoder on FFmpeg's libavformat, libavcodec and
// libswscale.
//
// The libraries are opened when the first movie is, not linked: with their own
// dependencies they are some 80 shared libraries, and loading and relocating them
// at every launch cost the game a large part of its start-up while most runs play
// no movie at all. The headers still give the types and the prototypes, so each
// pointer has exactly the type of the function it stands for.
#include "platform/linux/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/imgutils.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/CCCommon.h"
#include "platform/SharedLibrary.h"

namespace {

// Every function of the libraries this file calls, by library. Inline helpers of
// the headers (av_q2d, av_inv_q, the error macros) need none.
#define MOVIE_AVUTIL_FUNCTIONS(X) \
    X(av_strerror)                \
    X(av_log_set_level)           \
    X(av_frame_alloc)             \
    X(av_frame_free)              \
    X(av_frame_unref)             \
    X(av_image_alloc)             \
    X(av_freep)
#define MOVIE_SWSCALE_FUNCTIONS(X) \
    X(sws_getCachedContext)        \
    X(sws_scale)                   \
    X(sws_freeContext)
#define MOVIE_AVCODEC_FUNCTIONS(X)  \
    X(av_packet_alloc)              \
    X(av_packet_free)               \
    X(av_packet_unref)              \
    X(avcodec_alloc_context3)       \
    X(avcodec_free_context)         \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2)                \
    X(avcodec_send_packet)          \
    X(avcodec_receive_frame)
#define MOVIE_AVFORMAT_FUNCTIONS(X) \
    X(avformat_open_input)          \
    X(avformat_find_stream_info)    \
    X(av_find_best_stream)          \
    X(av_guess_frame_rate)          \
    X(av_read_frame)                \
    X(avformat_close_input)

// The sonames of the versions the headers describe: another major version may
// lay out its structures differently, so it must not be picked up.
#define MOVIE_SONAME(base, major) "lib" base ".so." AV_STRINGIFY(major)

struct AvApi {
#define MOVIE_POINTER(name) decltype(&::name) name = nullptr;
    MOVIE_AVUTIL_FUNCTIONS(MOVIE_POINTER)
    MOVIE_SWSCALE_FUNCTIONS(MOVIE_POINTER)
    MOVIE_AVCODEC_FUNCTIONS(MOVIE_POINTER)
    MOVIE_AVFORMAT_FUNCTIONS(MOVIE_POINTER)
#undef MOVIE_POINTER
};

struct AvLoad {
    AvApi api;
    bool loaded = false;
    std::string error;
};

AvLoad loadAvApi() {
    AvLoad load;
    AvApi& api = load.api;
#define MOVIE_RESOLVE(name) symbols.resolve(api.name, #name);
    // Dependencies first, so that each finds the ones before it mapped. They stay
    // loaded for the rest of the process: decoders may be open on any thread.
    const bool ok =
        openSharedLibrary(MOVIE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), load.error,
                    [&](void* handle) -> const char* {
                        SharedLibrarySymbols symbols(handle);
                        MOVIE_AVUTIL_FUNCTIONS(MOVIE_RESOLVE)
                        return symbols.missing();
                    }) &&
        openSharedLibrary(MOVIE_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), load.error,
                    [&](void* handle) -> const char* {
                        SharedLibrarySymbols symbols(handle);
                        MOVIE_SWSCALE_FUNCTIONS(MOVIE_RESOLVE)
                        return symbols.missing();
                    }) &&
        openSharedLibrary(MOVIE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), load.error,
                    [&](void* handle) -> const char* {
                        SharedLibrarySymbols symbols(handle);
                        MOVIE_AVCODEC_FUNCTIONS(MOVIE_RESOLVE)
                        return symbols.missing();
                    }) &&
        openSharedLibrary(MOVIE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), load.error,
                    [&](void* handle) -> const char* {
                        SharedLibrarySymbols symbols(handle);
                        MOVIE_AVFORMAT_FUNCTIONS(MOVIE_RESOLVE)
                        return symbols.missing();
                    });
#undef MOVIE_RESOLVE
    load.loaded = ok;
    if (ok) {
        // The library's own chatter duplicates the one line logged here per failure.
        api.av_log_set_level(AV_LOG_FATAL);
    }
    return load;
}

// The decoding functions, loaded by the first call from whichever thread makes
// it (the others wait for it); null when the libraries cannot be loaded, with the
// reason in why. A failed load is not tried again: the libraries do not appear
// while the game runs.
const AvApi* avApi(std::string& why) {
    static const AvLoad load = loadAvApi();
    if (!load.loaded) {
        why = load.error;
        return nullptr;
    }
    return &load.api;
}

void logAvError(const AvApi& av, const char* what, const std::string& path, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av.av_strerror(err, text, sizeof text);
    CCLog("movie: %s %s: %s", what, ccTextForLog(path).c_str(), text);
}

// Frames beyond this size are refused: the movie is drawn as one texture and
// a damaged header must not ask for gigabytes.
constexpr int kMaxDimension = 4096;

// The converter writes each row in whole blocks of pixels (16 RGBA pixels on
// these machines), so with rows of any other width it wrote past the end of a
// tightly packed frame: 56 bytes past a 2 x 2 one. It converts into a buffer of
// its own allocation, rows aligned to this many bytes and tail padding of its
// choice; the frame is then copied out tightly packed.
constexpr int kScalerRowAlign = 64;

}  // namespace

struct MovieDecoder::Impl {
    explicit Impl(const AvApi& api) : av(api) {}

    const AvApi& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int width = 0;
    int height = 0;
    double timeBase = 0;
    int64_t startTime = 0;
    double frameInterval = 1.0 / 25;
    bool flushing = false;
    bool ended = false;
    double lastPts = 0;
    // The converter's output: width * height RGBA pixels, rows stride bytes apart.
    uint8_t* converted[4] = {nullptr, nullptr, nullptr, nullptr};
    int convertedStride[4] = {0, 0, 0, 0};

    ~Impl() {
        av.av_freep(&converted[0]);
        av.sws_freeContext(scaler);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
    }

    // 0 a frame is in `frame`; AVERROR_EOF the stream is over; other errors.
    int receive() {
        for (;;) {
            int err = av.avcodec_receive_frame(codec, frame);
            if (err != AVERROR(EAGAIN)) return err;
            if (flushing) return AVERROR_EOF;
            err = av.av_read_frame(format, packet);
            if (err < 0) {
                // End of the file (or a read error): drain what the codec holds.
                flushing = true;
                av.avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) err = av.avcodec_send_packet(codec, packet);
            av.av_packet_unref(packet);
            if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) return err;
        }
    }
};

MovieDecoder::MovieDecoder() = default;

MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const std::string& path) {
    close();
    std::string why;
    const AvApi* api = avApi(why);
    if (api == nullptr) {
        // The same failure as a movie that cannot be read: the game goes on without it.
        CCLog("movie: cannot open %s: the movie decoder is not available (%s)", ccTextForLog(path).c_str(),
              why.c_str());
        return false;
    }
    const AvApi& av = *api;
    auto impl = std::make_unique<Impl>(av);
    int err = av.avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
    if (err < 0) {
        logAvError(av, "cannot open", path, err);
        return false;
    }
    err = av.avformat_find_stream_info(impl->format, nullptr);
    if (err < 0) {
        logAvError(av, "cannot read the streams of", path, err);
        return false;
    }
    const AVCodec* decoder = nullptr;
    impl->stream = av.av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) {
        logAvError(av, "no video stream to decode in", path, impl->stream < 0 ? impl->stream : AVERROR_DECODER_NOT_FOUND);
        return false;
    }
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec = av.avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr) return false;
    err = av.avcodec_parameters_to_context(impl->codec, st->codecpar);
    if (err >= 0) err = av.avcodec_open2(impl->codec, decoder, nullptr);
    if (err < 0) {
        logAvError(av, "cannot start the decoder for", path, err);
        return false;
    }
    impl->width = impl->codec->width;
    impl->height = impl->codec->height;
    if (impl->width <= 0 || impl->height <= 0 || impl->width > kMaxDimension ||
        impl->height > kMaxDimension) {
        CCLog("movie: %s: unsupported frame size %dx%d", ccTextForLog(path).c_str(), impl->width, impl->height);
        return false;
    }
    impl->timeBase = av_q2d(st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) impl->startTime = st->start_time;
    const AVRational rate = av.av_guess_frame_rate(impl->format, st, nullptr);
    if (rate.num > 0 && rate.den > 0) impl->frameInterval = av_q2d(av_inv_q(rate));
    impl->packet = av.av_packet_alloc();
    impl->frame = av.av_frame_alloc();
    if (impl->packet == nullptr || impl->frame == nullptr) return false;
    err = av.av_image_alloc(impl->converted, impl->convertedStride, impl->width, impl->height, AV_PIX_FMT_RGBA,
                            kScalerRowAlign);
    if (err < 0) {
        logAvError(av, "cannot make room for the frames of", path, err);
        return false;
    }
    m_impl = std::move(impl);
    return true;
}

void MovieDecoder::close() { m_impl.reset(); }

bool MovieDecoder::isOpen() const { return m_impl != nullptr; }

int MovieDecoder::getWidth() const { return m_impl ? m_impl->width : 0; }

int MovieDecoder::getHeight() const { return m_impl ? m_impl->height : 0; }

double MovieDecoder::getFrameInterval() const { return m_impl ? m_impl->frameInterval : 1.0 / 25; }

bool MovieDecoder::nextFrame(std::vector<unsigned char>& rgba, double* pts) {
    if (!m_impl || m_impl->ended) return false;
    Impl& d = *m_impl;
    const AvApi& av = d.av;
    const int err = d.receive();
    if (err < 0) {
        if (err != AVERROR_EOF) logAvError(av, "decoding failed in", "the movie", err);
        d.ended = true;
        return false;
    }
    AVFrame* f = d.frame;
    // A stream may change size midway; keep the size it was opened with.
    d.scaler = av.sws_getCachedContext(d.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                    d.width, d.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
    if (d.scaler == nullptr || f->width <= 0 || f->height <= 0) {
        CCLog("movie: cannot convert a frame of format %d", f->format);
        av.av_frame_unref(f);
        d.ended = true;
        return false;
    }
    av.sws_scale(d.scaler, f->data, f->linesize, 0, f->height, d.converted, d.convertedStride);
    const std::size_t row = static_cast<std::size_t>(d.width) * 4;
    rgba.resize(row * d.height);
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* from = d.converted[0] + static_cast<std::ptrdiff_t>(d.convertedStride[0]) * y;
        std::memcpy(rgba.data() + row * y, from, row);
    }
    const int64_t stamp = f->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
        d.lastPts = static_cast<double>(stamp - d.startTime) * d.timeBase;
    } else {
        d.lastPts += d.frameInterval;
    }
    if (pts != nullptr) *pts = d.lastPts;
    av.av_frame_unref(f);
    return true;
}
