/*
 * Tests InfoPageParser, which reads a saved info page of '&'-joined key=value fields and produces
 * a video link, a music link and a cleaned title. Its helpers are checked one at a time: cutting a
 * field's value out of text, decoding a fixed table of escapes, decoding UTF-8 escapes in titles,
 * encoding the table's characters, and cleaning titles of forbidden characters, "&…;" spans and
 * bracketed groups. Two randomized tests run 20000 generated strings through the one-pass decode
 * and clean and compare them with step-by-step reference versions written here. Fixed seeds make
 * any failure repeat. parsePage and read are fed pages written to a temporary file, covering size
 * limits, missing files and refusal pages. One parser object serves every slot.
 */
#include "InfoPageParser.h"

#include <QtTest>

class TestInfoPageParser : public QObject {
    Q_OBJECT

private slots:
    void extractBetween_data();
    void extractBetween();
    void percentDecode_data();
    void percentDecode();
    void percentDecodeTitle_data();
    void percentDecodeTitle();
    void decodingMatchesTheStepwiseRule();
    void percentEncode_data();
    void percentEncode();
    void cleanTitle_data();
    void cleanTitle();
    void cleaningMatchesTheStepwiseRules();
    void parsePage_data();
    void parsePage();
    void unreadablePageKeepsTitle();
    void pageSizeLimit_data();
    void pageSizeLimit();
    void refusal();

private:
    // Page files are written here. parsePage reuses data.txt, truncating it for each row.
    QTemporaryDir dir;
    InfoPageParser parser;
};

namespace {

// These are the characters the escape table decodes to, in the table's order. The whole-table rows
// use them in both directions.
const QString allEscaped = QStringLiteral("% $&\"#()/'+,:;<>=?@[]\\^_{}|~");

// QUrl::toPercentEncoding leaves letters, digits and "-._~" as they are and writes every other
// byte of the UTF-8 text as an upper-case escape.
QByteArray encoded(const QByteArray &text) {
    return QUrl::toPercentEncoding(QString::fromUtf8(text));
}

// One stream entry as the service writes it: its address encoded once more.
QByteArray entry(const QByteArray &url, const QByteArray &more = QByteArray()) {
    return "url=" + encoded(url) + more;
}

// The title goes in exactly as given. A field follows the map, so the map is never the last field.
QByteArray mapPage(const QByteArray &title, const QList<QByteArray> &entries) {
    return "status=ok&title=" + title +
           "&url_encoded_fmt_stream_map=" + encoded(entries.join(',')) + "&length_seconds=212";
}

// The rules as first written, one step at a time (each escape shifts the rest of the text);
// the parser must give the same results in one pass.
QString stepwiseDecode(const QString &text) {
    static const QString escapes = QStringLiteral("%25%20%24%26%22%23%28%29%2F%27%2B%2C%3A%3B%3C"
                                                  "%3E%3D%3F%40%5B%5D%5C%5E%5F%7B%7D%7C%7E");
    QString result = text;
    qsizetype i = result.indexOf('%');
    // An escape needs two characters after the '%'. The loop ends once fewer remain.
    while (i >= 0 && i + 2 < result.size()) {
        const QString candidate = result.mid(i, 3);
        const qsizetype at = escapes.indexOf(candidate);
        // A match counts only if it starts at an entry boundary of the table, which is every third
        // character.
        if (at >= 0 && at % 3 == 0)
            result.replace(i, 3, QChar(candidate.mid(1).toInt(nullptr, 16)));
        i = result.indexOf('%', i + 1);
    }
    return result;
}

// This keeps removing from the first open to the first close. It stops once the text starts with
// open, when a close comes first, or when either is missing. A missing character gives -1, which
// satisfies one of the two conditions. So "(Live) Song (HD)" is kept whole.
void stepwiseRemoveBracketed(QString &text, QChar open, QChar close) {
    for (;;) {
        const qsizetype s = text.indexOf(open);
        const qsizetype e = text.indexOf(close);
        if (s >= e || s <= 0)
            return;
        text.remove(s, e - s + 1);
    }
}

QString stepwiseClean(QString title) {
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        title.remove(c);
    // Each '&' up to the next ';' is removed. The index then moves one past the removal point, so
    // a span starting right where the last one ended is skipped: "&xy;&zw;" leaves "&zw;".
    qsizetype i = title.indexOf('&');
    while (i >= 0) {
        const qsizetype j = title.indexOf(';', i);
        if (j >= 0)
            title.remove(i, j - i + 1);
        ++i;
        // The loop stops once the index reaches the last character. An '&' there cannot start a
        // span.
        if (i >= title.size() - 1)
            break;
        i = title.indexOf('&', i);
    }
    stepwiseRemoveBracketed(title, '(', ')');
    stepwiseRemoveBracketed(title, '[', ']');
    // Splitting on spaces while skipping empty parts, then joining, collapses runs of spaces and
    // trims both ends.
    return title.split(' ', Qt::SkipEmptyParts).join(' ');
}

// Random text over a small alphabet, so that escapes, spans and brackets meet often.
QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength) {
    QString text;
    // The length runs from 0 to maxLength inclusive, so empty text is tried as well.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// This is the link shape parsePage is expected to produce. "&signature=" is added even when sig is
// empty, unless the address already has a signature.
QString rebuilt(const QString &url, const QString &encodedTitle, const QString &sig) {
    QString link = url + "&title=" + encodedTitle;
    if (!url.contains("signature="))
        link += "&signature=" + sig;
    return link;
}

} // namespace

void TestInfoPageParser::extractBetween_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("between") << "a=1&title=Foo&b=2"
                             << "&title="
                             << "&"
                             << "Foo";
    QTest::newRow("to the end") << "a=1&title=Foo"
                                << "&title="
                                << "&"
                                << "Foo";
    // If start is missing, the result is a null string. The next row hits this too, because the
    // page has "title=" but not "&title=".
    QTest::newRow("start missing") << "a=1&b=2"
                                   << "&title="
                                   << "&" << QString();
    QTest::newRow("page starting with title=") << "title=Foo&a=1"
                                               << "&title="
                                               << "&" << QString();
    // The first match of start is used, and the value runs to the first end after it, so "1" is
    // returned rather than "2".
    QTest::newRow("first start, end after it") << "x&k=1&k=2&"
                                               << "k="
                                               << "&"
                                               << "1";
    QTest::newRow("empty value") << "a=&b"
                                 << "a="
                                 << "&" << QString("");
}

void TestInfoPageParser::extractBetween() {
    QFETCH(QString, source);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QCOMPARE(parser.extractBetween(source, start, end), expected);
}

void TestInfoPageParser::percentDecode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only upper-case escapes from the table are decoded, and only one level at a time. "%2520"
    // needs two calls to become a space.
    QTest::newRow("one level only") << "%2520"
                                    << "%20";
    QTest::newRow("second pass") << "%20"
                                 << " ";
    QTest::newRow("lower-case hex stays") << "a%2fb"
                                          << "a%2fb";
    QTest::newRow("escape not in table stays") << "%41%E2%9C%93"
                                               << "%41%E2%9C%93";
    QTest::newRow("escape at the very end") << "a%2F"
                                            << "a/";
    QTest::newRow("too short to be an escape") << "50%2"
                                               << "50%2";
    // A '%' followed by a non-hex character is left as it is, and the escape after it still
    // decodes.
    QTest::newRow("lone percent before escape") << "%%2F"
                                                << "%/";
    QTest::newRow("decoded percent not reread") << "%252F%2F"
                                                << "%2F/";
    QTest::newRow("whole table") << "%25%20%24%26%22%23%28%29%2F%27%2B%2C%3A%3B%3C%3E%3D%3F%40"
                                    "%5B%5D%5C%5E%5F%7B%7D%7C%7E"
                                 << allEscaped;
}

void TestInfoPageParser::percentDecode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(parser.percentDecode(text), expected);
}

// The title decoder also turns escaped UTF-8 sequences and ASCII escapes outside the table into
// characters. Hex digits in multibyte sequences may be lower case. A lower-case single ASCII
// escape stays, as it does for the table, and '+' is not turned into a space.
void TestInfoPageParser::percentDecodeTitle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cyrillic")
        << "%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+-+%D0%9F%D0%B5%D1%81%D0%BD%D1%8F"
        << "Группа+-+Песня";
    QTest::newRow("japanese") << "%E3%83%90%E3%83%B3%E3%83%89"
                              << "バンド";
    QTest::newRow("four bytes") << "a%F0%9F%8E%B5b"
                                << "a🎵b";
    QTest::newRow("lower-case digits in a character") << "%d0%93"
                                                      << "Г";
    QTest::newRow("ascii outside the table") << "Wow%21%41"
                                             << "Wow!A";
    QTest::newRow("lower-case ascii stays like the table's") << "a%2fb%4a"
                                                             << "a%2fb%4a";
    QTest::newRow("table escapes as before") << "%2520%2F"
                                             << "%20/";
    QTest::newRow("one level: an encoded percent stays an escape") << "%25D0%2593"
                                                                   << "%D0%93";
    QTest::newRow("raw characters stay") << "Пісня %E2%9C%93"
                                         << "Пісня ✓";
    // Invalid sequences stay as they are; what follows them is read on its own.
    QTest::newRow("lone continuation byte") << "%80x"
                                            << "%80x";
    QTest::newRow("cut short") << "%D0"
                               << "%D0";
    QTest::newRow("cut short before an escape") << "%D0%20"
                                                << "%D0 ";
    QTest::newRow("missing continuation") << "%E3%83x"
                                          << "%E3%83x";
    QTest::newRow("overlong slash") << "%C0%AF"
                                    << "%C0%AF";
    QTest::newRow("overlong three bytes") << "%E0%80%AF"
                                          << "%E0%80%AF";
    QTest::newRow("surrogate") << "%ED%A0%80"
                               << "%ED%A0%80";
    QTest::newRow("beyond unicode") << "%F4%90%80%80"
                                    << "%F4%90%80%80";
    // An invalid lead byte stays as text, and the valid sequence after it is still decoded.
    QTest::newRow("invalid lead, valid rest") << "%FF%D0%93"
                                              << "%FFГ";
    QTest::newRow("not hexadecimal") << "%G0%"
                                     << "%G0%";
}

void TestInfoPageParser::percentDecodeTitle() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(parser.percentDecodeTitle(text), expected);
}

void TestInfoPageParser::decodingMatchesTheStepwiseRule() {
    // The fixed seed gives the same strings on every run. The alphabet leans toward '%', '2', '5'
    // and both cases of 'F', so escapes such as %25, %2F, %2f and %5F and adjacent '%' signs come
    // up often.
    QRandomGenerator random(12345);
    const QString alphabet = QStringLiteral("%%%2255FfAx ");
    for (int round = 0; round < 20000; ++round) {
        const QString text = randomText(random, alphabet, 16);
        QCOMPARE(parser.percentDecode(text), stepwiseDecode(text));
    }
    QCOMPARE(parser.percentDecode(allEscaped), stepwiseDecode(allEscaped));
}

void TestInfoPageParser::percentEncode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("percent") << "100%"
                             << "100%25";
    QTest::newRow("space") << "a b"
                           << "a%20b";
    // The '%' is encoded as %25 and the space as %20. The %20 it just produced is not encoded
    // again.
    QTest::newRow("escapes are not encoded again") << "50% off"
                                                   << "50%25%20off";
    QTest::newRow("whole table") << allEscaped
                                 << "%25%20%24%26%22%23%28%29%2F%27%2B%2C%3A%3B%3C%3E%3D%3F%40"
                                    "%5B%5D%5C%5E%5F%7B%7D%7C%7E";
    QTest::newRow("letters and other scripts stay") << "Ab9.-é日本"
                                                    << "Ab9.-é日本";
}

void TestInfoPageParser::percentEncode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(parser.percentEncode(text), expected);
    // Decoding the encoded text must give back the original, because encoding covers exactly the
    // table decode reads.
    QCOMPARE(parser.percentDecode(parser.percentEncode(text)), text);
}

void TestInfoPageParser::cleanTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("brackets") << "Song (Live) [HD]"
                              << "Song";
    QTest::newRow("official video") << "Band - Song (Official Video)"
                                    << "Band - Song";
    // A title starting with '(' keeps all its groups, following the stop rule in
    // stepwiseRemoveBracketed.
    QTest::newRow("parenthesis at start") << "(Live) Song (HD)"
                                          << "(Live) Song (HD)";
    QTest::newRow("closing before opening") << "a) b (c"
                                            << "a) b (c";
    QTest::newRow("repeated groups") << "a (1) b (2) c"
                                     << "a b c";
    QTest::newRow("entity span") << "Tom &xy; Jerry"
                                 << "Tom Jerry";
    QTest::newRow("spans back to back") << "Tom &xy;&zw; Jerry"
                                        << "Tom &zw; Jerry";
    // The span runs from '&' to the next ';', however far away, and so takes "& Jerry;" out.
    QTest::newRow("far semicolon") << "Tom & Jerry; Part 2"
                                   << "Tom Part 2";
    QTest::newRow("ampersand without semicolon") << "Tom & Jerry"
                                                 << "Tom & Jerry";
    QTest::newRow("ampersand last") << "Tom &"
                                    << "Tom &";
    QTest::newRow("question marks") << "a?b?c"
                                    << "abc";
    QTest::newRow("colons") << "A: B: C"
                            << "A B C";
    QTest::newRow("all forbidden") << "a\\b/c:d*e?f\"g<h>i|j"
                                   << "abcdefghij";
    // Escape, tab, newline, carriage return, DEL and U+0085 are removed, not turned into spaces.
    // "[31m" stays because no ']' closes it.
    QTest::newRow("control characters")
        << QString("a\x1b[31mb\tc\nd\re\x7f\u0085f") << "a[31mbcdef";
    QTest::newRow("spaces collapse, ends trimmed") << "   Band   -  Song   "
                                                   << "Band - Song";
    QTest::newRow("only spaces") << "    "
                                 << "";
    QTest::newRow("dots stay") << "..."
                               << "...";
    QTest::newRow("empty") << ""
                           << "";
}

void TestInfoPageParser::cleanTitle() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    parser.cleanTitle(title);
    QCOMPARE(title, expected);
}

void TestInfoPageParser::cleaningMatchesTheStepwiseRules() {
    QRandomGenerator random(54321);
    // Each bracket, '&' and ';' is doubled in the alphabet, so spans and groups overlap and nest.
    // Control characters are left out because the reference does not handle them.
    const QString alphabet = QStringLiteral("&&;;(())[[]]a  ?");
    for (int round = 0; round < 20000; ++round) {
        QString title = randomText(random, alphabet, 14);
        const QString expected = stepwiseClean(title);
        parser.cleanTitle(title);
        QCOMPARE(title, expected);
    }
}

void TestInfoPageParser::parsePage_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("title");

    const QByteArray u22 = "http://media.example/videoplayback?itag=22&id=7";
    const QByteArray u37 = "http://media.example/videoplayback?itag=37&id=7";
    const QByteArray u84 = "http://media.example/videoplayback?itag=84&id=7";
    const QByteArray u85 = "http://media.example/videoplayback?itag=85&id=7";
    const QByteArray u18 = "http://media.example/videoplayback?itag=18&id=7";
    const QString t = "My%20Song";

    // Format 37 wins for video over 22, and 22 wins for music. Format 18 is not used.
    QTest::newRow("22 and 37 with signatures")
        << mapPage("My+Song",
                   {entry(u18, "&sig=S18"), entry(u22, "&sig=S22"), entry(u37, "&sig=S37")})
        << rebuilt(u37, t, "S37") << rebuilt(u22, t, "S22") << "My Song";
    QTest::newRow("music falls back to 37")
        << mapPage("My+Song", {entry(u37, "&sig=A")}) << rebuilt(u37, t, "A")
        << rebuilt(u37, t, "A") << "My Song";
    // Formats 84 and 85 serve only video, so music stays null. When both are offered, 84 wins.
    QTest::newRow("only 84 and 85")
        << mapPage("My+Song", {entry(u85, "&sig=A"), entry(u84, "&sig=B")}) << rebuilt(u84, t, "B")
        << QString() << "My Song";
    QTest::newRow("only 85") << mapPage("My+Song", {entry(u85, "&sig=A")}) << rebuilt(u85, t, "A")
                             << QString() << "My Song";
    // An itag of 220 is treated as format 22.
    QTest::newRow("220 counts as 22")
        << mapPage("My+Song", {entry("http://media.example/v?itag=220", "&sig=X")})
        << rebuilt("http://media.example/v?itag=220", t, "X")
        << rebuilt("http://media.example/v?itag=220", t, "X") << "My Song";
    // When a format appears twice, the later entry's address and sig are used.
    QTest::newRow("later entry of a format wins")
        << mapPage("My+Song", {entry(u22, "&sig=FIRST"), entry(u22 + "&n=2", "&sig=SECOND")})
        << rebuilt(u22 + "&n=2", t, "SECOND") << rebuilt(u22 + "&n=2", t, "SECOND") << "My Song";
    QTest::newRow("address with signature gets none added")
        << mapPage("My+Song", {entry(u22 + "&signature=IN", "&sig=OUT")})
        << rebuilt(u22 + "&signature=IN", t, "") << rebuilt(u22 + "&signature=IN", t, "")
        << "My Song";
    QTest::newRow("entry without sig gets an empty signature")
        << mapPage("My+Song", {entry(u22)})
        << u22 + "&title=" + t + "&signature=" << u22 + "&title=" + t + "&signature="
        << "My Song";
    QTest::newRow("unknown formats only")
        << mapPage("My+Song", {entry(u18, "&sig=A")}) << QString() << QString() << "My Song";
    QTest::newRow("empty stream map")
        << QByteArray("title=x&title=My+Song&url_encoded_fmt_stream_map=&x=1") << QString()
        << QString() << "My Song";

    // Title: decoded once, "+" and an encoded plus become spaces, an escaped slash
    // becomes "_", quotes go; the link carries it before cleaning.
    QTest::newRow("title rules") << mapPage("A%2BB+%5C%2F+%22Q%22+%28Live%29",
                                            {entry(u22, "&sig=S")})
                                 << rebuilt(u22, "A%20B%20%5F%20Q%20%28Live%29", "S")
                                 << rebuilt(u22, "A%20B%20%5F%20Q%20%28Live%29", "S") << "A B _ Q";
    QTest::newRow("title in another script")
        << mapPage("Пісня+-+日本", {entry(u22, "&sig=S")}) << rebuilt(u22, "Пісня%20-%20日本", "S")
        << rebuilt(u22, "Пісня%20-%20日本", "S") << "Пісня - 日本";
    QTest::newRow("title encoded as UTF-8")
        << mapPage("%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+-+%E6%AD%8C", {entry(u22, "&sig=S")})
        << rebuilt(u22, "Группа%20-%20歌", "S") << rebuilt(u22, "Группа%20-%20歌", "S")
        << "Группа - 歌";
    QTest::newRow("title encoded as UTF-8")
        << mapPage("%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+-+%E6%AD%8C", {entry(u22, "&sig=S")})
        << rebuilt(u22, "Группа%20-%20歌", "S") << rebuilt(u22, "Группа%20-%20歌", "S")
        << "Группа - 歌";
    // Without "&title=" the title comes out empty. The links then carry an empty title value.
    QTest::newRow("page starting with title=")
        << QByteArray("title=Lost&url_encoded_fmt_stream_map=") + encoded(entry(u22, "&sig=S"))
        << rebuilt(u22, "", "S") << rebuilt(u22, "", "S") << "";

    // The quoted form ends at the first "&" too, so its "sig=" is not reached.
    const QByteArray quoted = "\"url_encoded\": 1, \"fmt_stream_map\": \"url=http:\\/\\/"
                              "media.example\\/v%3Fitag%3D37&sig=Q\", \"x\": 1";
    QTest::newRow("quoted form") << "&title=Q+Song&" + quoted
                                 << rebuilt("http://media.example/v?itag=37", "Q%20Song", "")
                                 << rebuilt("http://media.example/v?itag=37", "Q%20Song", "")
                                 << "Q Song";
    QTest::newRow("both markers use the first form")
        << mapPage("My+Song", {entry(u22, "&sig=MAP")}) + "&" + quoted << rebuilt(u22, t, "MAP")
        << rebuilt(u22, t, "MAP") << "My Song";
    // The 84 entry has no sig. Format 37 is preferred for both links anyway.
    QTest::newRow("neither marker: the whole page is the map")
        << "&title=Raw&x=1," + encoded(entry(u37, "&sig=R") + "," + entry(u84))
        << rebuilt(u37, "Raw", "R") << rebuilt(u37, "Raw", "R") << "Raw";
    // Reading stops at the zero byte, so only the title before it is found and both links stay
    // null.
    QTest::newRow("text after a zero byte is not read")
        << "&title=My+Song" + QByteArray(1, '\0') + mapPage("x", {entry(u22, "&sig=S")})
        << QString() << QString() << "My Song";
    // An empty page sets the title to empty. A missing file, by contrast, leaves the title as it
    // was.
    QTest::newRow("empty page") << QByteArray() << QString() << QString() << QString("");
}

void TestInfoPageParser::parsePage() {
    QFETCH(QByteArray, page);
    QFETCH(QString, video);
    QFETCH(QString, music);
    QFETCH(QString, title);

    const QString path = dir.filePath("data.txt");
    QFile file(path);
    // Truncate removes the previous row's longer page so none of its bytes remain.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(page);
    file.close();

    QList<QString> links;
    // The title starts as "Video", so the test can tell whether parsePage replaced it.
    QString parsedTitle = "Video";
    parser.parsePage(path, links, parsedTitle);
    // Every row expects exactly two entries, video first and music second, even when both are
    // null.
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.at(0), video);
    QCOMPARE(links.at(1), music);
    QCOMPARE(parsedTitle, title);
}

void TestInfoPageParser::unreadablePageKeepsTitle() {
    QList<QString> links;
    QString title = "Video";
    parser.parsePage(dir.filePath("missing.txt"), links, title);
    // A missing file still yields two null links, and the title passed in is left untouched.
    QCOMPARE(links, QList<QString>({QString(), QString()}));
    QCOMPARE(title, QString("Video"));
}

void TestInfoPageParser::pageSizeLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the limit") << InfoPageParser::maxPageBytes << true;
    QTest::newRow("one byte over") << InfoPageParser::maxPageBytes + 1 << false;
    QTest::newRow("far over") << 3 * InfoPageParser::maxPageBytes << false;
}

void TestInfoPageParser::pageSizeLimit() {
    QFETCH(qint64, size);
    QFETCH(bool, read);
    // A trailing pad field of 'p' characters brings the page to exactly size bytes, so the limit
    // is tested on the file's true length.
    QByteArray page = mapPage("Big", {entry("http://media.example/v?itag=22", "&sig=S")}) + "&pad=";
    page += QByteArray(size - page.size(), 'p');
    const QString path = dir.filePath("big.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(page), size);
    file.close();

    // read reports the outcome itself. A page over the limit gives TooLarge with no title and no
    // music link.
    const InfoPage info = parser.read(path);
    QCOMPARE(info.outcome, read ? InfoPage::Outcome::Read : InfoPage::Outcome::TooLarge);
    QCOMPARE(info.title, read ? QString("Big") : QString());
    QCOMPARE(info.musicLink.isEmpty(), !read);

    QList<QString> links;
    QString title = "Video";
    parser.parsePage(path, links, title);
    // For a page over the limit, parsePage keeps the caller's title, as it does for a missing
    // file, and still returns two links.
    QCOMPARE(title, read ? QString("Big") : QString("Video"));
    QCOMPARE(links.size(), 2);
}

void TestInfoPageParser::refusal() {
    const QString path = dir.filePath("refused.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The reason value is decoded with '+' as a space and the UTF-8 escape as a character. The
    // outcome is still Read, and both links stay empty.
    file.write("status=fail&errorcode=150&reason=This+video+is+unavailable.%E2%9C%97&x=1");
    file.close();
    const InfoPage info = parser.read(path);
    QCOMPARE(info.outcome, InfoPage::Outcome::Read);
    QCOMPARE(info.refusal, QString("This video is unavailable.✗"));
    QVERIFY(info.videoLink.isEmpty() && info.musicLink.isEmpty());

    // A page that offers its video says nothing of a refusal, whatever its fields hold.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The raw title holds the text "reason=x". The page offers a video, so no refusal is reported.
    file.write(mapPage("reason=x", {entry("http://media.example/v?itag=22", "&sig=S")}));
    file.close();
    QCOMPARE(parser.read(path).refusal, QString());
}

QTEST_GUILESS_MAIN(TestInfoPageParser)
#include "tst_infopageparser.moc"
