/*
 * Data-driven tests pin how VideoLink::infoUrl turns a shared link into the address of the info
 * request. infoUrl_data pairs each link with the address expected, built by request() from a fixed
 * prefix and suffix, or with an empty string where no identifier is found, and infoUrl checks one
 * row at a time. endpointOverride sets CLIPWREN_INFO_ENDPOINT for each row and checks which parts
 * of it replace the default scheme and host.
 */
#include "VideoLink.h"

#include <QtTest>

class TestVideoLink : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row, so a row that leaves the variable unset never sees the override set by
    // the row before it.
    void cleanup() { qunsetenv("CLIPWREN_INFO_ENDPOINT"); }
    void infoUrl_data();
    void infoUrl();
    void endpointOverride_data();
    void endpointOverride();
};

namespace {
const QString prefix = QStringLiteral("http://www.youtube.com/get_video_info?video_id=");
const QString suffix = QStringLiteral("&asv=3&el=detailpage&hl=en_US&sts=16136");

QString request(const QString &id) {
    return prefix + id + suffix;
}
} // namespace

void TestVideoLink::infoUrl_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");

    QTest::newRow("watch link") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ"
                                << request("dQw4w9WgXcQ");
    // A v= identifier runs up to the next &, so list and t are dropped.
    QTest::newRow("identifier ends at &")
        << "https://www.youtube.com/watch?v=abc&list=PL1&t=5" << request("abc");
    // The forms that carry the identifier in their path.
    QTest::newRow("short link") << "https://youtu.be/dQw4w9WgXcQ" << request("dQw4w9WgXcQ");
    QTest::newRow("short link with share parameters")
        << "https://youtu.be/dQw4w9WgXcQ?si=Xy_1&t=42" << request("dQw4w9WgXcQ");
    // For path forms the identifier in the path is used even when the query carries v= as well.
    QTest::newRow("short link, path wins over v=") << "https://youtu.be/x1?v=ab12" << request("x1");
    QTest::newRow("short link with fragment") << "youtu.be/abc#t=3" << request("abc");
    QTest::newRow("shorts") << "https://www.youtube.com/shorts/aB3-_9xYz00?feature=share"
                            << request("aB3-_9xYz00");
    QTest::newRow("shorts, mobile host")
        << "https://m.youtube.com/shorts/aB3-_9xYz00" << request("aB3-_9xYz00");
    QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ?start=10"
                           << request("dQw4w9WgXcQ");
    QTest::newRow("live") << "https://www.youtube.com/live/jfKfPfyJRdk?si=abc"
                          << request("jfKfPfyJRdk");
    QTest::newRow("trailing slash after the identifier")
        << "https://www.youtube.com/shorts/abc/" << request("abc");
    // A short host that appears inside the query is not taken as a path form.
    QTest::newRow("path form inside a query is no path")
        << "https://www.youtube.com/watch?v=real&next=youtu.be/other" << request("real");
    // An empty path identifier falls back to the v= marker, and with neither marker the next rows
    // give an empty string.
    QTest::newRow("short host without identifier falls back to v=")
        << "https://youtu.be/?v=ab12" << request("ab12");
    QTest::newRow("short host, nothing at all") << "https://youtu.be/" << QString();
    QTest::newRow("shorts without identifier") << "https://www.youtube.com/shorts/" << QString();
    // v= is found by plain text search, so it first matches inside dev=1 and the identifier is 1.
    QTest::newRow("first v= wins, even inside a name")
        << "https://www.youtube.com/watch?dev=1&v=real" << request("1");
    QTest::newRow("upper-case V= is no marker")
        << "https://www.youtube.com/watch?V=abc" << QString();
    // One character after v= gives no address, while two characters do on the next row.
    QTest::newRow("one character after v=") << "https://www.youtube.com/watch?v=a" << QString();
    QTest::newRow("two characters after v=")
        << "https://www.youtube.com/watch?v=ab" << request("ab");
    // Unlike a path identifier, a v= identifier ends only at &, so #t=10 stays in it.
    QTest::newRow("fragment stays in identifier")
        << "https://www.youtube.com/watch?v=abc#t=10" << request("abc#t=10");
    QTest::newRow("identifier not decoded") << "youtube.com/watch?v=a%20b" << request("a%20b");
    // The service's domain anywhere in the text is enough for the v= form, even inside another
    // site's query.
    QTest::newRow("domain inside another site's query")
        << "http://example.org/share?u=youtube.com&v=zz9" << request("zz9");
    QTest::newRow("other site with v=") << "http://vimeo.com/watch?v=abcdef" << QString();
    QTest::newRow("host names are case-sensitive")
        << "https://www.YOUTUBE.COM/watch?v=abcdef" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestVideoLink::infoUrl() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QCOMPARE(VideoLink::infoUrl(link), expected);
}

void TestVideoLink::endpointOverride_data() {
    QTest::addColumn<QByteArray>("endpoint");
    QTest::addColumn<QString>("expected");

    // The path and query that every override keeps; only the scheme, host and port in front of
    // them change.
    const QString path = QStringLiteral("/get_video_info?video_id=vid42") + suffix;
    QTest::newRow("unset") << QByteArray() << request("vid42");
    QTest::newRow("empty") << QByteArray("") << request("vid42");
    QTest::newRow("host and port")
        << QByteArray("http://127.0.0.1:8765") << "http://127.0.0.1:8765" + path;
    QTest::newRow("trailing slash")
        << QByteArray("http://127.0.0.1:8765/") << "http://127.0.0.1:8765" + path;
    QTest::newRow("path and query dropped")
        << QByteArray("http://localhost:9000/other/place?x=1") << "http://localhost:9000" + path;
    QTest::newRow("IPv6 host") << QByteArray("http://[::1]:8080") << "http://[::1]:8080" + path;
    QTest::newRow("no scheme keeps the service")
        << QByteArray("127.0.0.1:8765") << request("vid42");
}

void TestVideoLink::endpointOverride() {
    QFETCH(QByteArray, endpoint);
    QFETCH(QString, expected);
    // A null array marks the unset row, which differs from the empty row that sets the variable to
    // nothing.
    if (!endpoint.isNull())
        qputenv("CLIPWREN_INFO_ENDPOINT", endpoint);

    QCOMPARE(VideoLink::infoUrl("https://www.youtube.com/watch?v=vid42&feature=share"), expected);
    // Recognition stays with the service's names whatever the endpoint.
    QCOMPARE(VideoLink::infoUrl("http://127.0.0.1:8765/watch?v=vid42"), QString());
}

QTEST_GUILESS_MAIN(TestVideoLink)
#include "tst_videolink.moc"
