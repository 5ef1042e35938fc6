#pragma once

#include <QString>
#include <QStringList>

// Which program resolves links, and which resolver a link goes to: the extractor program
// (it follows many sites as they change) or the service's information page.
class ExtractorLocator {
public:
    enum class Resolver { Extractor, InfoPage };

    // The extractor: CLIPWREN_EXTRACTOR when set (a bare name is looked up on PATH; one
    // that is not found is kept as given, so that running it fails with a reason), else the
    // one chosen by the user, else the newest of the copies of yt-dlp installed. Empty when
    // there is none, and when CLIPWREN_EXTRACTOR is set to the empty string, which turns the
    // extractor off.
    static QString program();
    // The program the user chose; empty to find it.
    static void choose(const QString &program);
    // The copies of yt-dlp installed, each once: on PATH, in the user's pipx and pip folders.
    static QStringList copies();
    static bool installed() { return !program().isEmpty(); }

    // The extractor when one is installed, except for the service's links while
    // CLIPWREN_INFO_ENDPOINT names a stand-in: those go to its information page.
    static Resolver resolverFor(const QString &link);

    // Links the program takes: any http(s) link while the extractor resolves it, else
    // only the service's links.
    static bool accepts(const QString &link);
    // An http(s) link with a host: what the extractor would take.
    static bool isWebLink(const QString &link);
};
