// Stream copy of a movie into MP4 through FFmpeg, behind the movie export's seam.
#include "platform/movie/MovieModule_p.h"

#include <QFile>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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
    const QByteArray in = QFile::encodeName(source), out = QFile::encodeName(target);
    AVFormatContext* input = nullptr;
    int rc = avformat_open_input(&input, in.constData(), nullptr, nullptr);
    if (rc < 0)
        return QStringLiteral("cannot open %1: %2").arg(source, averror(rc));
    QString error;
    AVFormatContext* output = nullptr;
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
            if (!wanted || avformat_query_codec(output->oformat, p->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
                map.push_back(-1);
                continue;
            }
            AVStream* s = avformat_new_stream(output, nullptr);
            avcodec_parameters_copy(s->codecpar, p);
            s->codecpar->codec_tag = 0;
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
        av_dict_free(&options);
        if (rc < 0)
            error = QStringLiteral("cannot start the MP4: %1").arg(averror(rc));
        AVPacket* packet = av_packet_alloc();
        while (error.isEmpty() && av_read_frame(input, packet) >= 0) {
            const int to = packet->stream_index < int(map.size()) ? map[size_t(packet->stream_index)] : -1;
            if (to >= 0) {
                av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base, output->streams[to]->time_base);
                packet->stream_index = to;
                packet->pos = -1;
                if ((rc = av_interleaved_write_frame(output, packet)) < 0)
                    error = QStringLiteral("write failed: %1").arg(averror(rc));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        if (error.isEmpty() && (rc = av_write_trailer(output)) < 0)
            error = QStringLiteral("cannot finish the MP4: %1").arg(averror(rc));
        avio_closep(&output->pb);
    }
    if (output)
        avformat_free_context(output);
    avformat_close_input(&input);
    if (!error.isEmpty())
        QFile::remove(target);
    return error;
}

} // namespace

class FfmpegRemuxer : public QObject, public MovieRemuxer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_MOVIE_IID)
    Q_INTERFACES(platform::media::MovieRemuxer)
public:
    QString remuxToMp4(const QString& source, const QString& target) override { return remux(source, target); }
};

} // namespace platform::media

#include "FfmpegRemuxer.moc"
