/*
 * Turns a link into the information-request address. It checks that a service host name occurs,
 * takes the identifier from a known path form or from "v=", and puts the endpoint in front. An
 * environment variable can redirect that endpoint.
 */
#include "VideoLink.h"

#include <QUrl>

namespace {

const QString shortLinkHost = QStringLiteral("youtu.be");
const QString mainDomain = QStringLiteral("youtube.com");
const QString defaultEndpoint = QStringLiteral("http://www.youtube.com");
const QString requestPath = QStringLiteral("/get_video_info?video_id=");
const QString requestSuffix = QStringLiteral("&asv=3&el=detailpage&hl=en_US&sts=16136");

// Links whose identifier is the path segment after the marker. Only the part before any
// query counts, so a marker inside a parameter's value is not one.
const QString pathForms[] = {
    shortLinkHost + QLatin1Char('/'),
    mainDomain + QStringLiteral("/shorts/"),
    mainDomain + QStringLiteral("/embed/"),
    mainDomain + QStringLiteral("/live/"),
};

QString endpoint() {
    const QUrl override(qEnvironmentVariable("CLIPWREN_INFO_ENDPOINT"));
    if (override.scheme().isEmpty() || override.host().isEmpty())
        return defaultEndpoint;
    return override
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}

QString idFromPath(const QString &link) {
    qsizetype queryStart = link.indexOf(QLatin1Char('?'));
    const qsizetype fragment = link.indexOf(QLatin1Char('#'));
    // Whichever of "?" and "#" comes first ends the part that is searched, and with neither the
    // whole link is searched. For example, "youtu.be/abc#t?x" is cut at "#".
    if (queryStart < 0 || (fragment >= 0 && fragment < queryStart))
        queryStart = fragment;
    const QStringView beforeQuery =
        QStringView(link).left(queryStart < 0 ? link.size() : queryStart);
    for (const QString &form : pathForms) {
        const qsizetype p = beforeQuery.indexOf(form);
        if (p < 0)
            continue;
        // The forms are tried in array order, and the first match wins. The identifier ends at the
        // next "/" or "&", so "youtube.com/embed/abc/extra" gives "abc".
        QStringView id = beforeQuery.mid(p + form.size());
        const qsizetype slash = id.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            id.truncate(slash);
        const qsizetype amp = id.indexOf(QLatin1Char('&'));
        if (amp >= 0)
            id.truncate(amp);
        return id.toString();
    }
    return QString();
}

} // namespace

bool VideoLink::namesService(const QString &link) {
    return link.contains(shortLinkHost) || link.contains(mainDomain);
}

QString VideoLink::videoId(const QString &link) {
    if (!namesService(link))
        return QString();

    if (const QString id = idFromPath(link); !id.isEmpty())
        return id;

    const qsizetype p = link.indexOf(QStringLiteral("v="));
    if (p < 0 || p + 2 >= link.size() - 1)
        return QString();

    // The fallback takes the text after the first "v=" anywhere in the link, up to "&". For
    // example, "watch?v=abc&t=5" gives "abc".
    QString id = link.mid(p + 2);
    const qsizetype amp = id.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        id.truncate(amp);
    return id;
}

QString VideoLink::infoUrl(const QString &link) {
    const QString id = videoId(link);
    if (id.isEmpty())
        return QString();
    return endpoint() + requestPath + id + requestSuffix;
}
