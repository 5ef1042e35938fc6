/*
 * Tests FormatChoice::choose. It picks one format from an extractor's list, either for music or
 * for video. It returns either the chosen id with what a download request needs, or a reason
 * naming what was offered. The rows spell out the preferences: for music, audio-only AAC with the
 * highest audio rate, falling back to a progressive MP4; for video, the tallest progressive MP4,
 * with bit rate deciding between equal heights. A tie goes to the later format. Streams that need
 * more than one request (HLS, DASH segments) are refused, as is MP4 with non-AAC audio. A builder
 * function and a shared seven-format list keep the rows short.
 */
#include "FormatChoice.h"

#include <QtTest>

// This lets Purpose serve as a data column in choose_data.
Q_DECLARE_METATYPE(FormatChoice::Purpose)

class TestFormatChoice : public QObject {
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void carriesWhatTheRequestNeeds();
};

namespace {

using Formats = QList<ExtractorFormat>;

// A format as the service lists it; rate is the audio bit rate of an audio-only stream and
// the total bit rate of the others.
ExtractorFormat format(const QString &id, const QString &ext, const QString &acodec,
                       const QString &vcodec, int height, double rate,
                       const QString &protocol = QStringLiteral("https")) {
    ExtractorFormat f;
    f.id = id;
    f.ext = ext;
    f.acodec = acodec;
    f.vcodec = vcodec;
    f.height = height;
    (vcodec == QLatin1String("none") ? f.abr : f.tbr) = rate;
    f.protocol = protocol;
    // Each address ends in the format's id, so a returned url shows which format it came from.
    f.url = QUrl(QStringLiteral("https://media.example/videoplayback?itag=") + id);
    return f;
}

const ExtractorFormat aac140 = format("140", "m4a", "mp4a.40.2", "none", 0, 129.5);
const ExtractorFormat aac139 = format("139", "m4a", "mp4a.40.5", "none", 0, 48.8);
const ExtractorFormat opus251 = format("251", "webm", "opus", "none", 0, 135.2);
const ExtractorFormat video137 = format("137", "mp4", "none", "avc1.640028", 1080, 4000);
const ExtractorFormat mp4_18 = format("18", "mp4", "mp4a.40.2", "avc1.42001E", 360, 500);
const ExtractorFormat mp4_22 = format("22", "mp4", "mp4a.40.2", "avc1.64001F", 720, 1200);
const ExtractorFormat hls96 =
    format("96", "mp4", "mp4a.40.2", "avc1.640028", 1080, 5000, "m3u8_native");
// Order matters, because a tie goes to the later format.
const Formats service{aac139, aac140, opus251, video137, mp4_18, mp4_22, hls96};

// This copies a format and gives it a new id and total rate, producing near-identical formats that
// differ only where a row needs them to.
ExtractorFormat with(ExtractorFormat f, const QString &id, double tbr) {
    f.id = id;
    f.tbr = tbr;
    return f;
}

} // namespace

void TestFormatChoice::choose_data() {
    QTest::addColumn<Formats>("formats");
    QTest::addColumn<FormatChoice::Purpose>("purpose");
    QTest::addColumn<QString>("chosen"); // the format id; empty when nothing is usable
    QTest::addColumn<QString>("reason");

    const auto music = FormatChoice::Purpose::Music;
    const auto video = FormatChoice::Purpose::Video;

    QTest::newRow("service, music: best AAC audio") << service << music << "140"
                                                    << "";
    QTest::newRow("service, video: highest progressive MP4, not HLS nor video only")
        << service << video << "22"
        << "";
    QTest::newRow("music without AAC audio takes the progressive MP4")
        << Formats{opus251, video137, mp4_18} << music << "18"
        << "";
    // The new 139 has an audio rate of 0 and a total rate of 160. It beats 140's audio rate of
    // 129.5, so a missing audio rate is replaced by the total rate when comparing.
    QTest::newRow("audio rate falls back to the total rate")
        << Formats{aac140, with(format("139", "m4a", "mp4a.40.5", "none", 0, 0), "139", 160)}
        << music << "139"
        << "";
    // Both formats are 360 high, so the total rate decides: 700 beats 500.
    QTest::newRow("same height: higher bit rate")
        << Formats{with(mp4_18, "18a", 700), with(mp4_18, "18b", 500)} << video << "18a"
        << "";
    QTest::newRow("a tie goes to the later format")
        << Formats{with(mp4_18, "18a", 500), with(mp4_18, "18b", 500)} << video << "18b"
        << "";
    QTest::newRow("music: audio-only AAC in an mp4 container")
        << Formats{mp4_18, format("a1", "mp4", "mp4a.40.2", "none", 0, 96)} << music << "a1"
        << "";
    QTest::newRow("music: two AAC at the same rate, the later one")
        << Formats{format("a1", "m4a", "mp4a.40.2", "none", 0, 128),
                   format("a2", "mp4", "mp4a.40.2", "none", 0, 128), mp4_22}
        << music << "a2"
        << "";
    QTest::newRow("DASH segments are not one request")
        << Formats{format("140", "m4a", "mp4a.40.2", "none", 0, 129.5, "http_dash_segments"),
                   mp4_18}
        << music << "18"
        << "";
    // The generic reader knows nothing of a bare file's codecs.
    QTest::newRow("unknown codecs count as a progressive MP4")
        << Formats{format("0", "mp4", "", "", 0, 0, "http")} << music << "0"
        << "";
    QTest::newRow("MP4 with Opus audio is refused")
        << Formats{format("x", "mp4", "opus", "avc1.64001F", 720, 1000)} << video << ""
        << "offered: x mp4";
    // Each offered entry is its id and extension. An audio-only entry adds its codec, a video-only
    // entry adds "video only", and a non-plain protocol is added in parentheses.
    QTest::newRow("nothing usable names what was offered")
        << Formats{opus251, video137, format("43", "webm", "vorbis", "vp8.0", 360, 500), hls96}
        << music << ""
        << "offered: 251 webm opus, 137 mp4 video only, 43 webm, 96 mp4 (m3u8_native)";
    QTest::newRow("no formats") << Formats{} << video << ""
                                << "no formats offered";
    // This builds twelve video-only formats with ids 160 to 171. The reason names the first ten
    // and then "2 more".
    Formats many;
    for (int i = 0; i < 12; ++i)
        many.append(with(video137, QString::number(160 + i), 100));
    QTest::newRow("a long list is cut short")
        << many << video << ""
        << "offered: 160 mp4 video only, 161 mp4 video only, 162 mp4 video only, 163 mp4 video "
           "only, 164 mp4 video only, 165 mp4 video only, 166 mp4 video only, 167 mp4 video "
           "only, 168 mp4 video only, 169 mp4 video only, 2 more";
}

void TestFormatChoice::choose() {
    QFETCH(Formats, formats);
    QFETCH(FormatChoice::Purpose, purpose);
    QFETCH(QString, chosen);
    QFETCH(QString, reason);

    const FormatChoice::Chosen result = FormatChoice::choose(formats, purpose);
    // found must be true exactly when a format id is expected.
    QCOMPARE(result.found, !chosen.isEmpty());
    QCOMPARE(result.formatId, chosen);
    QCOMPARE(result.reason, reason);
}

void TestFormatChoice::carriesWhatTheRequestNeeds() {
    Formats formats = service;
    // The reference points into the local copy, so the shared list stays untouched. Index 1 is
    // aac140, the format music is expected to choose.
    ExtractorFormat &audio = formats[1];
    audio.fileSize = 3456789;
    audio.chunkSize = 10485760;
    audio.headers = {{"User-Agent", "UA/1"}, {"Referer", "https://www.youtube.com/"}};

    const FormatChoice::Chosen music = FormatChoice::choose(formats, FormatChoice::Purpose::Music);
    QCOMPARE(music.url, audio.url);
    QCOMPARE(music.ext, "m4a");
    QCOMPARE(music.headers, audio.headers);
    QCOMPARE(music.fileSize, 3456789);
    QCOMPARE(music.chunkSize, 10485760);
    QVERIFY(music.audioOnly);

    // Video chooses mp4_22, whose size fields were never set. The -1 and 0 below are what Chosen
    // carries for such a format.
    const FormatChoice::Chosen video = FormatChoice::choose(formats, FormatChoice::Purpose::Video);
    QCOMPARE(video.url, mp4_22.url);
    QCOMPARE(video.fileSize, -1);
    QCOMPARE(video.chunkSize, 0);
    QVERIFY(!video.audioOnly);
}

QTEST_GUILESS_MAIN(TestFormatChoice)
#include "tst_formatchoice.moc"
