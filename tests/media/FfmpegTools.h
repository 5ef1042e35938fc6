#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One audio packet as ffmpeg sees it; packets are equal when their bytes are.
struct Packet {
    qint64 pts = 0;
    qint64 duration = 0;
    int size = 0;
    qint64 pos = -1;
    QByteArray hash;
    bool operator==(const Packet &other) const { return size == other.size && hash == other.hash; }
};

// What gst-discoverer-1.0 tells of a file's first audio stream.
struct Discovered {
    QString codec; // "MPEG-4 AAC"
    int rate = 0;
    int channels = 0;
    double seconds = -1; // the file's duration
};

// Runs Debian's ffmpeg, ffprobe and GStreamer: the tests' inputs are real files and their
// outputs are read by a real demuxer.
class FfmpegTools {
public:
    // Null when the tools are found, else the reason.
    static QString missing();
    // ffmpeg -v error -y ARGS; an empty text on success, else ffmpeg's complaint.
    static QString make(const QStringList &args);
    // gst-launch-1.0 -q PIPELINE (elements split at spaces); empty on success.
    static QString makeWithGstreamer(const QString &pipeline);
    // The packets of an audio stream in file order. Without editList every stored
    // sample is listed with its media time; with it, times are those a player shows.
    static QList<Packet> audioPackets(const QString &path, int stream = 0, bool editList = false);
    // Empty when output holds exactly a run of the source's packets of that audio stream:
    // all of them when stop is negative, else the ones a player shows from start to stop
    // (seconds), within one frame at each end. Otherwise what is wrong.
    static QString checkKept(const QString &source, int stream, const QString &output, double start,
                             double stop);
    // The samples per channel ffmpeg decodes from an audio stream, edit list applied; -1
    // when it cannot.
    static qint64 decodedSamples(const QString &path, int stream = 0);
    // Those samples, mixed to one channel, as 16-bit little-endian values.
    static QByteArray decoded(const QString &path, int stream = 0);
    // The same decoded by GStreamer (decodebin, which also applies edit lists).
    static QByteArray decodedWithGstreamer(const QString &path);
    static qint64 decodedSamplesWithGstreamer(const QString &path);
    // GStreamer's discoverer on a file; codec empty when it found no audio.
    static Discovered discover(const QString &path);
    // MediaInfo's rate and channels of a file's first audio stream; codec empty when it found
    // none.
    static Discovered mediaInfo(const QString &path);
    // What ffprobe warns of while it reads a file's boxes and packets; empty when nothing.
    static QString demuxerWarnings(const QString &path);
    // ffprobe's streams and format as JSON; an empty object when it cannot read the file.
    static QJsonObject probe(const QString &path);

private:
    static bool run(const QString &program, const QStringList &args, QByteArray &out);
};
