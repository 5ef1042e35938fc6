/*
 * Runs the external media tools as child processes and turns their output into values tests can
 * compare: packet lists, decoded samples, stream facts, demuxer warnings and error text. Most
 * calls go through run, which waits up to 300000 ms (five minutes) and leaves either stdout or the
 * error output in the caller's array. On failure the helpers return an empty or default value, and
 * make and makeWithGstreamer return an error message. checkKept combines audioPackets and probe to
 * decide whether an output is an unchanged run of a source's audio packets covering a requested
 * time range.
 */
#include "FfmpegTools.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

// Names the first tool not found on the search path, or returns an empty string when all are
// there.
QString FfmpegTools::missing() {
    for (const QString &tool :
         {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("gst-launch-1.0"),
          QStringLiteral("gst-discoverer-1.0"), QStringLiteral("mediainfo")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + " is not installed (sh tools/install-deps.sh installs it)";
    return QString();
}

// On a timeout the process is killed and out says so; on a crash or nonzero exit out holds stderr,
// so callers can report the tool's own message.
bool FfmpegTools::run(const QString &program, const QStringList &args, QByteArray &out) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(300000)) {
        process.kill();
        out = "timed out";
        return false;
    }
    out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out = process.readAllStandardError();
        return false;
    }
    return true;
}

// An empty result means success; -y lets ffmpeg overwrite an existing output file.
QString FfmpegTools::make(const QStringList &args) {
    QByteArray out;
    return run("ffmpeg", QStringList{"-v", "error", "-y"} + args, out)
               ? QString()
               : QString::fromLocal8Bit(out) + " (ffmpeg " + args.join(' ') + ")";
}

QString FfmpegTools::makeWithGstreamer(const QString &pipeline) {
    QByteArray out;
    // The pipeline is split on spaces, so no single argument in it may contain a space.
    return run("gst-launch-1.0", QStringList{"-q"} + pipeline.split(' ', Qt::SkipEmptyParts), out)
               ? QString()
               : QString::fromLocal8Bit(out) + " (gst-launch-1.0 " + pipeline + ")";
}

QList<Packet> FfmpegTools::audioPackets(const QString &path, int stream, bool editList) {
    QByteArray out;
    QList<Packet> packets;
    // Only the MP4 reader knows edit lists.
    const QStringList options =
        editList || path.endsWith(".flv") ? QStringList() : QStringList{"-ignore_editlist", "1"};
    if (!run("ffprobe",
             QStringList{"-v", "error"} + options +
                 QStringList{"-select_streams", QString("a:%1").arg(stream), "-show_entries",
                             "packet=pts,duration,size,pos,data_hash", "-show_data_hash", "MD5",
                             "-of", "compact=p=0", path},
             out))
        return packets;
    // Each line holds key=value fields joined by '|'; keys other than the five asked for are
    // ignored.
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        Packet packet;
        for (const QByteArray &field : line.trimmed().split('|')) {
            const qsizetype equals = field.indexOf('=');
            const QByteArray key = field.left(equals);
            const QByteArray value = field.mid(equals + 1);
            if (key == "pts")
                packet.pts = value.toLongLong();
            else if (key == "duration")
                packet.duration = value.toLongLong();
            else if (key == "size")
                packet.size = value.toInt();
            else if (key == "pos")
                packet.pos = value.toLongLong();
            else if (key == "data_hash")
                packet.hash = value;
        }
        packets << packet;
    }
    return packets;
}

QByteArray FfmpegTools::decoded(const QString &path, int stream) {
    QByteArray out;
    if (!run("ffmpeg",
             {"-v", "error", "-i", path, "-map", QString("0:a:%1").arg(stream), "-ac", "1", "-f",
              "s16le", "-"},
             out))
        return QByteArray();
    return out;
}

qint64 FfmpegTools::decodedSamples(const QString &path, int stream) {
    const QByteArray out = decoded(path, stream);
    // 2048 bytes give 1024 samples; an empty decode counts as failure, -1.
    return out.isEmpty() ? -1 : out.size() / 2;
}

QByteArray FfmpegTools::decodedWithGstreamer(const QString &path) {
    QByteArray out;
    QStringList pipeline =
        QStringList{"-q", "filesrc", "location=" + path} +
        QString("! qtdemux name=demuxer demuxer.audio_0 ! queue ! decodebin ! "
                "audioconvert ! audio/x-raw,format=S16LE,channels=1 ! fdsink fd=1")
            .split(' ');
    // A video stream left unlinked would stop the demuxer.
    for (const QJsonValue value : probe(path)["streams"].toArray())
        if (value["codec_type"].toString() == "video")
            pipeline << "demuxer.video_0"
                     << "!"
                     << "queue"
                     << "!"
                     << "fakesink";
    // fdsink fd=1 writes to stdout, which run hands back as the decoded samples.
    return run("gst-launch-1.0", pipeline, out) ? out : QByteArray();
}

qint64 FfmpegTools::decodedSamplesWithGstreamer(const QString &path) {
    const QByteArray out = decodedWithGstreamer(path);
    return out.isEmpty() ? -1 : out.size() / 2;
}

Discovered FfmpegTools::mediaInfo(const QString &path) {
    QByteArray out;
    Discovered found;
    // Prints format, rate and channels for each audio track; only the first line is read.
    if (!run("mediainfo", {"--Inform=Audio;%Format%|%SamplingRate%|%Channel(s)%\\n", path}, out))
        return found;
    const QStringList fields = QString::fromUtf8(out.split('\n').value(0)).trimmed().split('|');
    // Any other field count leaves the defaults in place.
    if (fields.size() == 3) {
        found.codec = fields[0];
        found.rate = fields[1].toInt();
        found.channels = fields[2].toInt();
    }
    return found;
}

Discovered FfmpegTools::discover(const QString &path) {
    QByteArray out;
    Discovered found;
    if (!run("gst-discoverer-1.0", {path}, out))
        return found;
    bool audio = false;
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString value = line.section(':', 1).trimmed();
        // A duration such as 0:01:30.5 gives 0 * 3600 + 1 * 60 + 30.5 = 90.5 seconds.
        if (line.startsWith("Duration:")) {
            const QStringList parts = value.split(':');
            if (parts.size() == 3)
                found.seconds =
                    parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
        } else if (line.startsWith("audio #") && !audio) {
            // Only the first audio stream is read: its rate and channels come from the first such
            // lines after it.
            audio = true;
            found.codec = value;
        } else if (audio && found.rate == 0 && line.startsWith("Sample rate:")) {
            found.rate = value.toInt();
        } else if (audio && found.channels == 0 && line.startsWith("Channels:")) {
            // Only the first word of the channel value is taken as the count.
            found.channels = value.section(' ', 0, 0).toInt();
        }
    }
    return found;
}

QString FfmpegTools::demuxerWarnings(const QString &path) {
    QProcess process;
    process.start("ffprobe", {"-v", "warning", "-show_packets", path});
    // The result is not checked; whatever stderr holds is read.
    process.waitForFinished(300000);
    // The demuxer's lines only: ffprobe also decodes a few frames to learn the stream.
    QStringList warnings;
    for (const QString &line : QString::fromLocal8Bit(process.readAllStandardError()).split('\n'))
        if (line.startsWith("[mov,"))
            warnings << line;
    return warnings.join('\n');
}

QJsonObject FfmpegTools::probe(const QString &path) {
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path}, out))
        return QJsonObject();
    // An empty object on failure, so callers find no streams to loop over.
    return QJsonDocument::fromJson(out).object();
}

QString FfmpegTools::checkKept(const QString &source, int stream, const QString &output,
                               double start, double stop) {
    // media keeps stored timestamps; shown maps each packet's file position to its time with the
    // edit list applied, and kept is the output's first audio stream.
    const QList<Packet> media = audioPackets(source, stream);
    QHash<qint64, qint64> shown; // position in the file to the time a player shows
    for (const Packet &packet : audioPackets(source, stream, true))
        shown.insert(packet.pos, packet.pts);
    const QList<Packet> kept = audioPackets(output);
    if (media.isEmpty() || kept.isEmpty())
        return "no packets";
    if (stop < 0)
        return media == kept ? QString() : "not the source's packets";
    // Times count in the track's own units, as ffprobe's time base says.
    qint64 rate = 0;
    int audio = 0;
    for (const QJsonValue value : probe(source)["streams"].toArray())
        if (value["codec_type"].toString() == "audio" && audio++ == stream)
            rate = value["time_base"].toString().section('/', 1).toLongLong();
    const qint64 audioStart = shown.value(media.first().pos);
    // The wanted start is never before the first audio packet's shown time; start 1.5 at 44100
    // gives 66150.
    const qint64 wantFrom = qMax(qint64(start * double(rate)), audioStart);
    const qint64 wantTo = qint64(stop * double(rate));
    // Of the runs of source packets equal to the kept ones, the one nearest the cut.
    qsizetype first = -1;
    // Tries each place where kept's first packet occurs in the source.
    for (qsizetype at = media.indexOf(kept.first()); at >= 0;
         at = media.indexOf(kept.first(), at + 1)) {
        if (media.mid(at, kept.size()) == kept &&
            (first < 0 || qAbs(shown.value(media[at].pos) - wantFrom) <
                              qAbs(shown.value(media[first].pos) - wantFrom)))
            first = at;
    }
    if (first < 0)
        return "the packets are not a run of the source's";
    const Packet &lastKept = media[first + kept.size() - 1];
    const qint64 from = shown.value(media[first].pos);
    const qint64 to = shown.value(lastKept.pos) + lastKept.duration;
    // The frame before the first one played is kept for the decoder.
    const qint64 lead = first + 1 < media.size() ? media[first + 1].duration : 0;
    // 2 ticks of slack; with 1024-tick packets and wantFrom 5000, from must lie between 2950 and
    // 5002.
    if (from > wantFrom + 2 || from + media[first].duration + lead + 2 < wantFrom)
        return QString("starts at %1, not %2").arg(from).arg(wantFrom);
    const bool toTheEnd = first + kept.size() == media.size();
    // A run reaching the source's last packet may end before wantTo; otherwise its end must reach
    // wantTo, and its last packet may not start more than 2 ticks after wantTo.
    if ((to < wantTo - 2 && !toTheEnd) || to - lastKept.duration - 2 > wantTo)
        return QString("ends at %1, not %2").arg(to).arg(wantTo);
    return QString();
}
