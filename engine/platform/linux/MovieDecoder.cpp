// MovieDecoder.cpp: the movie decoder on FFmpeg's libavformat, libavcodec and
// libswscale.
#include "platform/linux/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>

#include "platform/CCCommon.h"

namespace {

void logAvError(const char* what, const std::string& path, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, text, sizeof text);
    CCLog("movie: %s %s: %s", what, path.c_str(), text);
}

// Frames beyond this size are refused: the movie is drawn as one texture and
// a damaged header must not ask for gigabytes.
constexpr int kMaxDimension = 4096;

}  // namespace

struct MovieDecoder::Impl {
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

    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // 0 a frame is in `frame`; AVERROR_EOF the stream is over; other errors.
    int receive() {
        for (;;) {
            int err = avcodec_receive_frame(codec, frame);
            if (err != AVERROR(EAGAIN)) return err;
            if (flushing) return AVERROR_EOF;
            err = av_read_frame(format, packet);
            if (err < 0) {
                // End of the file (or a read error): drain what the codec holds.
                flushing = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) err = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) return err;
        }
    }
};

MovieDecoder::MovieDecoder() = default;

MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const std::string& path) {
    close();
    // The library's own chatter duplicates the one line logged here per failure.
    av_log_set_level(AV_LOG_FATAL);
    auto impl = std::make_unique<Impl>();
    int err = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
    if (err < 0) {
        logAvError("cannot open", path, err);
        return false;
    }
    err = avformat_find_stream_info(impl->format, nullptr);
    if (err < 0) {
        logAvError("cannot read the streams of", path, err);
        return false;
    }
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) {
        logAvError("no video stream to decode in", path, impl->stream < 0 ? impl->stream : AVERROR_DECODER_NOT_FOUND);
        return false;
    }
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec = avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr) return false;
    err = avcodec_parameters_to_context(impl->codec, st->codecpar);
    if (err >= 0) err = avcodec_open2(impl->codec, decoder, nullptr);
    if (err < 0) {
        logAvError("cannot start the decoder for", path, err);
        return false;
    }
    impl->width = impl->codec->width;
    impl->height = impl->codec->height;
    if (impl->width <= 0 || impl->height <= 0 || impl->width > kMaxDimension ||
        impl->height > kMaxDimension) {
        CCLog("movie: %s: unsupported frame size %dx%d", path.c_str(), impl->width, impl->height);
        return false;
    }
    impl->timeBase = av_q2d(st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) impl->startTime = st->start_time;
    const AVRational rate = av_guess_frame_rate(impl->format, st, nullptr);
    if (rate.num > 0 && rate.den > 0) impl->frameInterval = av_q2d(av_inv_q(rate));
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (impl->packet == nullptr || impl->frame == nullptr) return false;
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
    const int err = d.receive();
    if (err < 0) {
        if (err != AVERROR_EOF) logAvError("decoding failed in", "the movie", err);
        d.ended = true;
        return false;
    }
    AVFrame* f = d.frame;
    // A stream may change size midway; keep the size it was opened with.
    d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                    d.width, d.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
    if (d.scaler == nullptr || f->width <= 0 || f->height <= 0) {
        CCLog("movie: cannot convert a frame of format %d", f->format);
        av_frame_unref(f);
        d.ended = true;
        return false;
    }
    rgba.resize(static_cast<std::size_t>(d.width) * d.height * 4);
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {d.width * 4, 0, 0, 0};
    sws_scale(d.scaler, f->data, f->linesize, 0, f->height, dst, dstStride);
    const int64_t stamp = f->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
        d.lastPts = static_cast<double>(stamp - d.startTime) * d.timeBase;
    } else {
        d.lastPts += d.frameInterval;
    }
    if (pts != nullptr) *pts = d.lastPts;
    av_frame_unref(f);
    return true;
}
