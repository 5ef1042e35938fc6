#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Makes MP4 files with muxers other than ffmpeg's and GStreamer's, each where it is
// installed: VLC (MOV, MP4, fragments), HandBrake's CLI (MP4, M4V) and, under Node, the
// npm muxers mp4-muxer (from ADTS frames) and mux.js (MPEG-TS into fragments). The
// sources come from ffmpeg.
class OtherMuxers {
public:
    // The files, by name, in the order make() writes them.
    static QStringList names();
    // Writes every file whose muxer is installed into folder; empty on success, else what
    // failed.
    QString make(const QString &folder);
    // Why a file was not made (its muxer is not installed); empty when it was.
    QString skipReason(const QString &name) const { return skipped_.value(name); }
    // Where tools/install-deps.sh puts the npm muxers.
    static QString npmFolder();

private:
    QString makeWithVlc(const QString &folder);
    QString makeWithHandBrake(const QString &folder);
    QString makeWithNode(const QString &folder);
    void skip(const QStringList &names, const QString &reason);

    QHash<QString, QString> skipped_;
};
