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

QList<Packet> FfmpegTools::audioPackets(const QString &path) {
    QByteArray out;
    QList<Packet> packets;
    // Only the MP4 reader knows edit lists.
    const QStringList options =
        path.endsWith(".flv") ? QStringList() : QStringList{"-ignore_editlist", "1"};
    if (!run("ffmpeg",
             QStringList{"-v", "error"} + options +
                 QStringList{"-i", path, "-map", "0:a:0", "-c", "copy", "-f", "framemd5", "-"},
             out))
        return packets;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() < 6)
            continue;
        Packet packet;
        packet.pts = fields[2].trimmed().toLongLong();
        packet.duration = fields[3].trimmed().toLongLong();
        packet.size = fields[4].trimmed().toInt();
        packet.hash = fields[5].trimmed();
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
