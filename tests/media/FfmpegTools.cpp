#include "FfmpegTools.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

QString FfmpegTools::missing() {
    for (const QString &tool : {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + " is not installed (sh tools/install-deps.sh installs it)";
    return QString();
}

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

QString FfmpegTools::make(const QStringList &args) {
    QByteArray out;
    return run("ffmpeg", QStringList{"-v", "error", "-y"} + args, out)
               ? QString()
               : QString::fromLocal8Bit(out) + " (ffmpeg " + args.join(' ') + ")";
}

QString FfmpegTools::makeWithGstreamer(const QString &pipeline) {
    QByteArray out;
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

QJsonObject FfmpegTools::probe(const QString &path) {
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path}, out))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}
