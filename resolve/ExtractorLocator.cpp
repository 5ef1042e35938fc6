/*
 * Picks the extractor program and decides which links go to it. program() ranks an environment
 * override over the user's choice, and that choice over a search of known install places;
 * installed() and resolverFor build on its answer. accepts() combines resolverFor with the service
 * test and the http(s) test. The user's choice lives in one process-wide string that choose sets.
 */
#include "ExtractorLocator.h"

#include "ExtractorVersion.h"
#include "VideoLink.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QVersionNumber>

namespace {

const char *const programVariable = "CLIPWREN_EXTRACTOR";
const char *const endpointVariable = "CLIPWREN_INFO_ENDPOINT";
const QString defaultProgram = QStringLiteral("yt-dlp");

QString &chosenProgram() {
    static QString chosen;
    return chosen;
}

} // namespace

void ExtractorLocator::choose(const QString &program) {
    chosenProgram() = program;
}

QStringList ExtractorLocator::copies() {
    const QString home = QDir::homePath();
    const QStringList places = {
        QStandardPaths::findExecutable(defaultProgram),
        home + QStringLiteral("/.local/pipx/venvs/yt-dlp/bin/yt-dlp"),
        home + QStringLiteral("/.local/share/pipx/venvs/yt-dlp/bin/yt-dlp"),
        home + QStringLiteral("/.local/bin/yt-dlp"),
    };
    QStringList found;
    QStringList canonical;
    for (const QString &place : places) {
        const QFileInfo info(place);
        // Copies are told apart by their canonical path, so a link in ~/.local/bin to a pipx copy
        // counts once, under the first place listed; an empty place means PATH had none.
        if (place.isEmpty() || !info.isExecutable() || canonical.contains(info.canonicalFilePath()))
            continue;
        found << place;
        canonical << info.canonicalFilePath();
    }
    return found;
}

QString ExtractorLocator::program() {
    if (!qEnvironmentVariableIsSet(programVariable)) {
        if (!chosenProgram().isEmpty())
            return chosenProgram();
        const QStringList found = copies();
        if (found.size() < 2)
            return found.value(0);
        // Sites change often: of the copies the user has, the newest follows them best.
        QString newest;
        QVersionNumber newestVersion;
        for (const QString &copy : found) {
            const QVersionNumber version = QVersionNumber::fromString(ExtractorVersion::of(copy));
            // Only a strictly newer version replaces the pick, so on equal versions the earlier
            // place in the list, PATH first, wins.
            if (newest.isEmpty() || version > newestVersion) {
                newest = copy;
                newestVersion = version;
            }
        }
        return newest;
    }
    const QString named = qEnvironmentVariable(programVariable);
    // A name holding a path separator is used as a path and is not looked up.
    if (named.isEmpty() || named.contains(QLatin1Char('/')) || named.contains(QDir::separator()))
        return named;
    const QString found = QStandardPaths::findExecutable(named);
    return found.isEmpty() ? named : found;
}

ExtractorLocator::Resolver ExtractorLocator::resolverFor(const QString &link) {
    if (!installed())
        return Resolver::InfoPage;
    // An empty endpoint variable counts as unset.
    if (!qEnvironmentVariable(endpointVariable).isEmpty() && VideoLink::namesService(link))
        return Resolver::InfoPage;
    return Resolver::Extractor;
}

bool ExtractorLocator::isWebLink(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool ExtractorLocator::accepts(const QString &link) {
    if (VideoLink::namesService(link))
        return true;
    return resolverFor(link) == Resolver::Extractor && isWebLink(link);
}
