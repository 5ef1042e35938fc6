#include "ExtractorLocator.h"

#include "VideoLink.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {

const char *const programVariable = "CLIPWREN_EXTRACTOR";
const char *const endpointVariable = "CLIPWREN_INFO_ENDPOINT";
const QString defaultProgram = QStringLiteral("yt-dlp");

bool isWebLink(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QString ExtractorLocator::program() {
    if (!qEnvironmentVariableIsSet(programVariable))
        return QStandardPaths::findExecutable(defaultProgram);
    const QString named = qEnvironmentVariable(programVariable);
    if (named.isEmpty() || named.contains(QLatin1Char('/')) || named.contains(QDir::separator()))
        return named;
    const QString found = QStandardPaths::findExecutable(named);
    return found.isEmpty() ? named : found;
}

ExtractorLocator::Resolver ExtractorLocator::resolverFor(const QString &link) {
    if (!installed())
        return Resolver::InfoPage;
    if (!qEnvironmentVariable(endpointVariable).isEmpty() && VideoLink::namesService(link))
        return Resolver::InfoPage;
    return Resolver::Extractor;
}

bool ExtractorLocator::accepts(const QString &link) {
    if (VideoLink::namesService(link))
        return true;
    return resolverFor(link) == Resolver::Extractor && isWebLink(link);
}
