// Stream copy of a movie into MP4, and a movie's first picture, through FFmpeg,
// behind the movie export's seam.
#include "platform/movie/MovieModule_p.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

namespace {

QString averror(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Stream copy into an MP4 container; "faststart" puts the index first, for
// playing while it downloads.
QString remux(const QString& source, const QString& target)
{
    // Named variables, because FFmpeg is handed pointers into these bytes.
    const QByteArray in = QFile::encodeName(source), out = QFile::encodeName(target);
    AVFormatContext* input = nullptr;
    int rc = avformat_open_input(&input, in.constData(), nullptr, nullptr);
    // A failed open leaves no context behind, so returning here leaks nothing. Every later failure
    // sets the error text instead and runs on to the shared cleanup.
    if (rc < 0)
        return QStringLiteral("cannot open %1: %2").arg(source, averror(rc));
    QString error;
    AVFormatContext* output = nullptr;
    // Gives the output stream for each input stream, or -1 for one left out. Video, subtitle,
    // audio becomes 0, -1, 1.
    std::vector<int> map;
    if ((rc = avformat_find_stream_info(input, nullptr)) < 0) {
        error = QStringLiteral("no stream information: %1").arg(averror(rc));
    } else if ((rc = avformat_alloc_output_context2(&output, nullptr, "mp4", out.constData())) < 0 || !output) {
        error = QStringLiteral("no MP4 muxer: %1").arg(averror(rc));
    } else {
        int next = 0;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVCodecParameters* p = input->streams[i]->codecpar;
            const bool wanted = p->codec_type == AVMEDIA_TYPE_VIDEO || p->codec_type == AVMEDIA_TYPE_AUDIO;
            // Only a definite 1 is accepted; 0 means the container cannot hold the codec, and a
            // negative answer means it is not known.
            if (!wanted || avformat_query_codec(output->oformat, p->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
                map.push_back(-1);
                continue;
            }
            AVStream* s = avformat_new_stream(output, nullptr);
            avcodec_parameters_copy(s->codecpar, p);
            // The tag belongs to the source container and may be invalid in MP4; zero lets the
            // muxer choose its own.
            s->codecpar->codec_tag = 0;
            // Only a suggestion: writing the header may change it, which is why the packet loop
            // reads the output's time base afresh.
            s->time_base = input->streams[i]->time_base;
            map.push_back(next++);
        }
        if (next == 0)
            error = QStringLiteral("no stream MP4 can carry without re-encoding");
    }
    if (error.isEmpty() && (rc = avio_open(&output->pb, out.constData(), AVIO_FLAG_WRITE)) < 0)
        error = QStringLiteral("cannot write %1: %2").arg(target, averror(rc));
    if (error.isEmpty()) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "faststart", 0);
        rc = avformat_write_header(output, &options);
        // The header call leaves unused options in the dictionary, so it is freed whether or not
        // the call succeeded.
        av_dict_free(&options);
        if (rc < 0)
            error = QStringLiteral("cannot start the MP4: %1").arg(averror(rc));
        AVPacket* packet = av_packet_alloc();
        while (error.isEmpty() && av_read_frame(input, packet) >= 0) {
            // Some containers reveal streams while being read; those lie beyond the map and are
            // skipped.
            const int to = packet->stream_index < int(map.size()) ? map[size_t(packet->stream_index)] : -1;
            if (to >= 0) {
                // Timestamps count in stream units: 40 at 1/1000 s becomes 3600 at 1/90000 s. The
                // source index is needed here, so it is replaced only afterwards.
                av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base, output->streams[to]->time_base);
                packet->stream_index = to;
                // The byte position in the source means nothing in the new file.
                packet->pos = -1;
                if ((rc = av_interleaved_write_frame(output, packet)) < 0)
                    error = QStringLiteral("write failed: %1").arg(averror(rc));
            }
            // Releases skipped packets. A written one has already been handed to the muxer and is
            // blank by now, so this does no harm.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Writes the index, so it needs a successful header and the file still open. With
        // "faststart" the index is then moved to the front.
        if (error.isEmpty() && (rc = av_write_trailer(output)) < 0)
            error = QStringLiteral("cannot finish the MP4: %1").arg(averror(rc));
        // Freeing the output context does not close its file, so this has to come first.
        avio_closep(&output->pb);
    }
    if (output)
        avformat_free_context(output);
    avformat_close_input(&input);
    // Comes after the close, so no half-written file stays at the target.
    if (!error.isEmpty())
        QFile::remove(target);
    return error;
}

// A movie whose first picture needs more than this many packets is taken as having none.
constexpr int kMaxPacketsBeforeAPicture = 600;
// Limits both sides of the decoded picture and its width after aspect correction.
constexpr int kMaxSide = 16384;

// Feeds the best video stream to its decoder until one picture comes out, then scales it once into
// a tightly packed buffer. Errors collect in one text, so each path after the open passes the same
// cleanup.
QString decodeFirstFrame(const QString& source, int maxSide, MovieRemuxer::Frame* out)
{
    const QByteArray in = QFile::encodeName(source);
    AVFormatContext* input = nullptr;
    int rc = avformat_open_input(&input, in.constData(), nullptr, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot open %1: %2").arg(source, averror(rc));
    QString error;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    if ((rc = avformat_find_stream_info(input, nullptr)) < 0) {
        error = QStringLiteral("no stream information: %1").arg(averror(rc));
    } else if ((stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
        error = QStringLiteral("no video stream");
    } else {
        const AVCodecParameters* p = input->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
        if (!decoder)
            error = QStringLiteral("no decoder for %1").arg(QString::fromLatin1(avcodec_get_name(p->codec_id)));
        else if (!(codec = avcodec_alloc_context3(decoder)) || avcodec_parameters_to_context(codec, p) < 0
                 || avcodec_open2(codec, decoder, nullptr) < 0)
            error = QStringLiteral("cannot open the %1 decoder").arg(QString::fromLatin1(decoder->name));
    }
    // Allocated even after an error above; the loop is then skipped and the frees at the end still
    // apply.
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool got = false;
    // Packets of every stream count towards the limit, audio included.
    for (int packets = 0; error.isEmpty() && !got && packets < kMaxPacketsBeforeAPicture; ++packets) {
        if (av_read_frame(input, packet) < 0) {
            // Decoders may hold pictures back for reordering, so a very short movie can end before
            // one is given out. The null packet makes the decoder release them.
            avcodec_send_packet(codec, nullptr); // the end: what the decoder still holds
            got = avcodec_receive_frame(codec, picture) == 0;
            break;
        }
        // A packet the decoder refuses is passed over and the next one tried, since a later one
        // may still give a picture.
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            got = avcodec_receive_frame(codec, picture) == 0;
        av_packet_unref(packet);
    }
    if (error.isEmpty() && !got)
        error = QStringLiteral("no picture could be decoded");
    if (error.isEmpty()) {
        const int w = picture->width, h = picture->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            error = QStringLiteral("a picture of %1x%2").arg(w).arg(h);
        } else {
            // Pixels that are not square are shown at the movie's display aspect.
            const AVRational sar = av_guess_sample_aspect_ratio(input, input->streams[stream], picture);
            // A 720x576 picture with 16:15 pixels is shown 768 wide. An unknown ratio has a zero
            // in it and leaves the width alone.
            const double shownWidth = sar.num > 0 && sar.den > 0 ? std::clamp(w * av_q2d(sar), 1.0, double(kMaxSide)) : w;
            out->movieSize = QSize(int(std::lround(shownWidth)), h);
            // Never above 1, so small pictures are not enlarged. With maxSide 384, the 768x576
            // movie gets scale 0.5 and comes out as 384x288; a maxSide of zero or less counts as
            // 1.
            const double scale = std::min(1.0, double(std::max(1, maxSide)) / std::max(shownWidth, double(h)));
            const int tw = std::max(1, int(std::lround(shownWidth * scale)));
            const int th = std::max(1, int(std::lround(h * scale)));
            // Scales and converts in one pass, squaring the pixels because the target width comes
            // from the shown width. The byte order B, G, R, A reads as 0xAARRGGBB on little-endian
            // machines.
            SwsContext* sws = sws_getContext(w, h, AVPixelFormat(picture->format), tw, th, AV_PIX_FMT_BGRA,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!sws) {
                error = QStringLiteral("cannot convert pixels of %1").arg(QString::fromLatin1(av_get_pix_fmt_name(AVPixelFormat(picture->format))));
            } else {
                out->pixels.resize(qsizetype(tw) * th * 4);
                uint8_t* target[4] = {reinterpret_cast<uint8_t*>(out->pixels.data()), nullptr, nullptr, nullptr};
                // Rows have no padding, which the exact size check in MovieExport::posterNow()
                // relies on.
                const int stride[4] = {tw * 4, 0, 0, 0};
                sws_scale(sws, picture->data, picture->linesize, 0, h, target, stride);
                sws_freeContext(sws);
                out->size = QSize(tw, th);
                const AVStream* video = input->streams[stream];
                // The container's length is in microseconds: 12500000 gives 12.5. Otherwise the
                // stream's own length is used, in its time base. An unknown length is negative and
                // fails both tests, leaving 0.
                if (input->duration > 0)
                    out->seconds = double(input->duration) / AV_TIME_BASE;
                else if (video->duration > 0)
                    out->seconds = double(video->duration) * av_q2d(video->time_base);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    avformat_close_input(&input);
    return error;
}

} // namespace

// The plugin object that the "movie" module hands out. It has no members, and each call opens and
// frees its own FFmpeg contexts, so calls share nothing here.
class FfmpegRemuxer : public QObject, public MovieRemuxer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_MOVIE_IID)
    Q_INTERFACES(platform::media::MovieRemuxer)
public:
    QString remuxToMp4(const QString& source, const QString& target) override { return remux(source, target); }
    QString firstFrame(const QString& source, int maxSide, Frame* frame) override
    {
        return decodeFirstFrame(source, maxSide, frame);
    }
};

} // namespace platform::media

#include "FfmpegRemuxer.moc"
