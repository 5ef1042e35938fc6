#include "VideoLink.h"

#include <QUrl>

namespace {

const QString shortLinkHost = QStringLiteral("youtu.be");
const QString mainDomain = QStringLiteral("youtube.com");
const QString defaultEndpoint = QStringLiteral("http://www.youtube.com");
const QString requestPath = QStringLiteral("/get_video_info?video_id=");
const QString requestSuffix = QStringLiteral("&asv=3&el=detailpage&hl=en_US&sts=16136");

QString endpoint() {
    const QUrl override(qEnvironmentVariable("CLIPWREN_INFO_ENDPOINT"));
    if (override.scheme().isEmpty() || override.host().isEmpty())
        return defaultEndpoint;
    return override
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}

} // namespace

QString VideoLink::infoUrl(const QString &link) {
    if (!link.contains(shortLinkHost) && !link.contains(mainDomain))
        return QString();

    const qsizetype p = link.indexOf(QStringLiteral("v="));
    if (p < 0 || p + 2 >= link.size() - 1)
        return QString();

    QString id = link.mid(p + 2);
    const qsizetype amp = id.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        id.truncate(amp);
    return endpoint() + requestPath + id + requestSuffix;
}
