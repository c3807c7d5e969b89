// MovieFixture.cpp: encodes solid-colour frames with libavcodec's MPEG-4 encoder.
#include "MovieFixture.h"

#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Empties the encoder after each send. EAGAIN means it wants another frame, EOF that a flush is
// complete; both count as success. The one packet serves every pass, because
// av_interleaved_write_frame takes over its reference and leaves it blank.
bool drain(AVCodecContext* ctx, AVFormatContext* oc, AVStream* st, AVPacket* pkt) {
    for (;;) {
        const int err = avcodec_receive_packet(ctx, pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) return false;
        // Without a duration the MP4 edit list ends at the last frame's start
        // and demuxers drop that frame.
        if (pkt->duration == 0) pkt->duration = 1;
        // Timestamps arrive in ticks of 1/fps, and the muxer may have chosen a finer stream time
        // base when the header was written. The duration of 1 set above must be in place first, so
        // that it is scaled too.
        av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
}

// Adding 0.5 before the truncating cast rounds to the nearest value: 90.2 gives 90, 239.9998 gives
// 240.
unsigned char clampByte(double v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

// Limited-range luma, 16 (black) to 235 (white), varying along rows, columns
// and frames.
int y4mLuma(int x, int y, int frame) { return 16 + (x * 7 + y * 53 + frame * 29) % 220; }

}  // namespace

// Each stage runs only while ok holds, so after the first failure control falls through to the
// shared cleanup at the end.
bool writeTestMovie(const std::string& path, int width, int height, const std::vector<Rgb>& colours,
                    int fps) {
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* ctx = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = ctx != nullptr && pkt != nullptr && frame != nullptr;
    AVStream* st = nullptr;
    if (ok) {
        ctx->width = width;
        ctx->height = height;
        ctx->time_base = AVRational{1, fps};
        ctx->framerate = AVRational{fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        // Every frame is coded on its own, so no colour is predicted from the one before.
        ctx->gop_size = 1;
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = FF_QP2LAMBDA * 2;
        // Must be set before avcodec_open2, which then puts the codec's setup data in extradata
        // for the file header.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(ctx, codec, nullptr) >= 0;
    }
    if (ok) {
        st = avformat_new_stream(oc, nullptr);
        ok = st != nullptr && avcodec_parameters_from_context(st->codecpar, ctx) >= 0;
    }
    if (ok) {
        st->time_base = ctx->time_base;
        ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    }
    if (ok) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (std::size_t i = 0; ok && i < colours.size(); ++i) {
        // The encoder may still hold a reference to the last frame's buffer; this gives the frame
        // a fresh one if so.
        ok = av_frame_make_writable(frame) >= 0;
        if (!ok) break;
        const double r = colours[i][0], g = colours[i][1], b = colours[i][2];
        // BT.601, limited range: what the decoder's conversion assumes by default.
        const unsigned char y = clampByte(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
        // The weights of u and of v each sum to zero, so any grey gives 128. Pure red (255, 0, 0)
        // gives y 81, u 90, v 240.
        const unsigned char u = clampByte(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
        const unsigned char v = clampByte(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
        for (int row = 0; row < height; ++row) {
            // Rows are linesize bytes apart, which can exceed the width because of padding.
            for (int col = 0; col < width; ++col) frame->data[0][row * frame->linesize[0] + col] = y;
        }
        for (int row = 0; row < height / 2; ++row) {
            for (int col = 0; col < width / 2; ++col) {
                frame->data[1][row * frame->linesize[1] + col] = u;
                frame->data[2][row * frame->linesize[2] + col] = v;
            }
        }
        frame->pts = static_cast<int64_t>(i);
        ok = avcodec_send_frame(ctx, frame) >= 0 && drain(ctx, oc, st, pkt);
    }
    // A null frame starts the flush, which releases packets the encoder still holds.
    if (ok) ok = avcodec_send_frame(ctx, nullptr) >= 0 && drain(ctx, oc, st, pkt);
    if (ok) ok = av_write_trailer(oc) >= 0;
    // The trailer needs the file open, so closing comes after it. avformat_free_context does not
    // close pb itself.
    if (oc->pb != nullptr) avio_closep(&oc->pb);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_free_context(oc);
    return ok;
}

bool writeY4mMovie(const std::string& path, int width, int height, int frames) {
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C420jpeg\n";
    // Rounds up, so an odd width of 5 has 3 chroma columns.
    const int chromaW = (width + 1) / 2;
    const int chromaH = (height + 1) / 2;
    std::string plane;
    for (int f = 0; f < frames; ++f) {
        out << "FRAME\n";
        plane.clear();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) plane.push_back(static_cast<char>(y4mLuma(x, y, f)));
        }
        out << plane;
        // Both chroma planes in one write: a 6x2 frame has 3 * 1 * 2 = 6 bytes.
        out << std::string(static_cast<std::size_t>(chromaW) * chromaH * 2, static_cast<char>(128));
    }
    // Stream errors stick, so a failed open or write above also shows up here.
    return static_cast<bool>(out.flush());
}

// Stretches luma 16..235 to 0..255: pixel (1, 1) of frame 0 has luma 76, so about 69.86.
double y4mGrey(int x, int y, int frame) { return (y4mLuma(x, y, frame) - 16) * 255.0 / 219.0; }
