/*
 * Turns the user's preferences into yt-dlp options, and into KEY=value settings lines and back.
 * lines() writes every field under a fixed key, and fromLines() reads the fields back by key
 * prefix. operator== compares those lines, so two values differ exactly when some written line
 * does. The spellings of the cookie and proxy choices are set in cookiesName() and proxyName(),
 * which serve both writing and reading.
 */
#include "Preferences.h"

namespace {

// Each key ends in '=', so none is a prefix of another: "COOKIESBROWSER=x" does not start with
// "COOKIES=". The order of the tests in fromLines() therefore does not matter.
const QString extractorKey = QStringLiteral("EXTRACTOR=");
const QString cookiesKey = QStringLiteral("COOKIES=");
const QString browserKey = QStringLiteral("COOKIESBROWSER=");
const QString profileKey = QStringLiteral("COOKIESPROFILE=");
const QString cookiesFileKey = QStringLiteral("COOKIESFILE=");
const QString proxyKey = QStringLiteral("PROXY=");
const QString proxyAddressKey = QStringLiteral("PROXYADDRESS=");

const QString none = QStringLiteral("none");

// The spelling of a cookie source in the settings file. fromLines() reads any spelling other than
// "browser" or "file" as None.
QString cookiesName(Preferences::Cookies cookies) {
    switch (cookies) {
    case Preferences::Cookies::Browser:
        return QStringLiteral("browser");
    case Preferences::Cookies::File:
        return QStringLiteral("file");
    case Preferences::Cookies::None:
        break;
    }
    return none;
}

// Here System is the fallback both ways: fromLines() reads any spelling other than "none" or
// "address" as System.
QString proxyName(Preferences::Proxy proxy) {
    switch (proxy) {
    case Preferences::Proxy::None:
        return none;
    case Preferences::Proxy::Address:
        return QStringLiteral("address");
    case Preferences::Proxy::System:
        break;
    }
    return QStringLiteral("system");
}

} // namespace

const QStringList Preferences::browsers = {
    QStringLiteral("firefox"), QStringLiteral("chrome"), QStringLiteral("chromium"),
    QStringLiteral("brave"),   QStringLiteral("edge"),   QStringLiteral("opera"),
    QStringLiteral("vivaldi"), QStringLiteral("safari"),
};

// A browser source without a browser, or a file source without a file, adds no cookie option. A
// profile is joined to its browser by a colon, as "firefox:work". Proxy None passes an empty value
// after --proxy, which yt-dlp takes as a direct connection. Address with an empty address adds
// nothing, so the inherited proxy stays in force.
QStringList Preferences::extractorArguments() const {
    QStringList arguments;
    if (cookies == Cookies::Browser && !browser.isEmpty())
        arguments << QStringLiteral("--cookies-from-browser")
                  << (profile.isEmpty() ? browser : browser + QLatin1Char(':') + profile);
    else if (cookies == Cookies::File && !cookiesFile.isEmpty())
        arguments << QStringLiteral("--cookies") << cookiesFile;
    // The system's proxy reaches the extractor through the environment it inherits.
    if (proxy == Proxy::None)
        arguments << QStringLiteral("--proxy") << QString();
    else if (proxy == Proxy::Address && !proxyAddress.isEmpty())
        arguments << QStringLiteral("--proxy") << proxyAddress;
    return arguments;
}

QStringList Preferences::lines() const {
    return {extractorKey + extractor,      cookiesKey + cookiesName(cookies),
            browserKey + browser,          profileKey + profile,
            cookiesFileKey + cookiesFile,  proxyKey + proxyName(proxy),
            proxyAddressKey + proxyAddress};
}

Preferences Preferences::fromLines(const QStringList &lines) {
    Preferences read;
    // A key that appears twice keeps its last value, and a field whose key is absent keeps the
    // struct's default.
    for (const QString &line : lines) {
        // Everything after the first '=' is the value, so a value that itself holds '=' is kept
        // whole. A line without '=' gives an empty value.
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(extractorKey))
            read.extractor = value;
        else if (line.startsWith(cookiesKey))
            read.cookies = value == cookiesName(Cookies::Browser) ? Cookies::Browser
                           : value == cookiesName(Cookies::File)  ? Cookies::File
                                                                  : Cookies::None;
        else if (line.startsWith(browserKey))
            read.browser = value;
        else if (line.startsWith(profileKey))
            read.profile = value;
        else if (line.startsWith(cookiesFileKey))
            read.cookiesFile = value;
        else if (line.startsWith(proxyKey))
            read.proxy = value == proxyName(Proxy::None)      ? Proxy::None
                         : value == proxyName(Proxy::Address) ? Proxy::Address
                                                              : Proxy::System;
        else if (line.startsWith(proxyAddressKey))
            read.proxyAddress = value;
    }
    return read;
}

// The written lines are compared, so fields the current choice does not use still count, such as a
// browser while cookies are None.
bool Preferences::operator==(const Preferences &other) const {
    return lines() == other.lines();
}
