#pragma once

#include <QString>
#include <QStringList>

// What the user set in the Preferences dialog: the extractor program, where it takes cookies
// from to sign in, and the proxy for it and the downloader. Cookies themselves are read by the
// extractor alone; only where they are is kept here.
struct Preferences {
    enum class Cookies { None, Browser, File };
    enum class Proxy { System, None, Address };

    QString extractor; // empty: found automatically
    Cookies cookies = Cookies::None;
    QString browser; // "firefox", "chrome", ...
    QString profile; // of the browser; empty for its default one
    QString cookiesFile;
    Proxy proxy = Proxy::System;
    QString proxyAddress; // "http://host:port", "socks5://host:port"

    // The browsers the extractor takes cookies from.
    static const QStringList browsers;

    // Options for the extractor, before the link.
    QStringList extractorArguments() const;

    // The settings file's lines for these, and these read back from such lines; lines of
    // other keys are passed over.
    QStringList lines() const;
    static Preferences fromLines(const QStringList &lines);

    bool operator==(const Preferences &other) const;
};
