/*
 * Sorts an error line from the extractor into a kind by searching it for known phrases, and maps
 * each kind to a text of advice. kindOf walks the phrase table in order and returns the first kind
 * whose phrase occurs anywhere in the line, ignoring case. reason looks the kind up in a second
 * table and translates its text at call time. A kind missing from the advice table, such as
 * Unknown, has no advice.
 */
#include "ExtractorMessage.h"

#include <QCoreApplication>

#include <utility>

namespace {

// One phrase, matched as a plain substring rather than a pattern, and the kind it signals.
struct Sign {
    ExtractorMessage::Kind kind;
    const char *words;
};

// Words of yt-dlp's own messages and of the sites' that it passes on. The order matters where
// one line holds several: "Sign in to confirm your age" is an age limit, "Private video. Sign
// in if you've been granted access" is private, "Video unavailable. The uploader has not made
// this video available in your country" is a country's limit.
const Sign signs[] = {
    {ExtractorMessage::Kind::TooManyRequests, "HTTP Error 429"},
    {ExtractorMessage::Kind::TooManyRequests, "Too Many Requests"},
    {ExtractorMessage::Kind::TooManyRequests, "rate-limited"},
    {ExtractorMessage::Kind::AgeLimit, "confirm your age"},
    {ExtractorMessage::Kind::AgeLimit, "age-restricted"},
    {ExtractorMessage::Kind::AgeLimit, "age restricted"},
    {ExtractorMessage::Kind::AgeLimit, "inappropriate for some users"},
    {ExtractorMessage::Kind::MembersOnly, "members-only"},
    {ExtractorMessage::Kind::MembersOnly, "members only"},
    {ExtractorMessage::Kind::MembersOnly, "Join this channel"},
    {ExtractorMessage::Kind::Private, "Private video"},
    {ExtractorMessage::Kind::Private, "video is private"},
    {ExtractorMessage::Kind::SignIn, "not a bot"},
    {ExtractorMessage::Kind::SignIn, "--cookies"},
    {ExtractorMessage::Kind::SignIn, "only available for registered users"},
    {ExtractorMessage::Kind::SignIn, "Login details are needed"},
    {ExtractorMessage::Kind::SignIn, "login required"},
    {ExtractorMessage::Kind::NotInCountry, "available in your country"},
    {ExtractorMessage::Kind::NotInCountry, "from your location"},
    {ExtractorMessage::Kind::NotInCountry, "geo restriction"},
    {ExtractorMessage::Kind::Removed, "has been removed"},
    {ExtractorMessage::Kind::Removed, "has been terminated"},
    {ExtractorMessage::Kind::Removed, "no longer available"},
    {ExtractorMessage::Kind::Removed, "Video unavailable"},
    {ExtractorMessage::Kind::Removed, "This video is unavailable"},
    {ExtractorMessage::Kind::Removed, "HTTP Error 404"},
    {ExtractorMessage::Kind::NoFormats, "No video formats found"},
    {ExtractorMessage::Kind::NoFormats, "Requested format is not available"},
    {ExtractorMessage::Kind::NoFormats, "DRM protected"},
};

// Advice for each kind, marked for translation but kept untranslated here; each kind appears at
// most once, and Unknown has no entry.
const std::pair<ExtractorMessage::Kind, const char *> reasons[] = {
    {ExtractorMessage::Kind::SignIn,
     QT_TRANSLATE_NOOP("Tolvik", "The site asks to sign in: choose a browser to take cookies "
                                 "from in Preferences")},
    {ExtractorMessage::Kind::AgeLimit,
     QT_TRANSLATE_NOOP("Tolvik", "The video has an age limit: choose a browser where you are "
                                 "signed in to take cookies from in Preferences")},
    {ExtractorMessage::Kind::Private,
     QT_TRANSLATE_NOOP("Tolvik", "The video is private: if its owner shared it with you, choose "
                                 "a browser where you are signed in to take cookies from in "
                                 "Preferences")},
    {ExtractorMessage::Kind::MembersOnly,
     QT_TRANSLATE_NOOP("Tolvik", "The video is for the channel's members only: choose a browser "
                                 "where a member is signed in to take cookies from in "
                                 "Preferences")},
    {ExtractorMessage::Kind::Removed,
     QT_TRANSLATE_NOOP("Tolvik", "The video has been removed or is no longer available")},
    {ExtractorMessage::Kind::NotInCountry,
     QT_TRANSLATE_NOOP("Tolvik", "The video is not available in your country: a proxy in "
                                 "another country (Preferences) may reach it")},
    {ExtractorMessage::Kind::TooManyRequests,
     QT_TRANSLATE_NOOP("Tolvik", "The site refuses, too many requests: try again in an hour, or "
                                 "sign in through a browser's cookies in Preferences")},
    {ExtractorMessage::Kind::NoFormats,
     QT_TRANSLATE_NOOP("Tolvik", "The site offers no format of this video to download; a newer "
                                 "yt-dlp may find one")},
};

} // namespace

ExtractorMessage::Kind ExtractorMessage::kindOf(const QString &errorLine) {
    // Table order decides between phrases in one line: "Video unavailable. This video is private"
    // meets the Private phrase "video is private" before the Removed phrase "Video unavailable",
    // so it is Private.
    for (const Sign &sign : signs) {
        // Matching ignores case, so "http error 429" is TooManyRequests, and a line that merely
        // mentions --cookies counts as SignIn unless an earlier phrase matched.
        if (errorLine.contains(QLatin1String(sign.words), Qt::CaseInsensitive))
            return sign.kind;
    }
    // A line with none of the phrases, an empty one included, is Unknown.
    return Kind::Unknown;
}

QString ExtractorMessage::reason(Kind kind) {
    // A linear search; since no kind is listed twice, the first match is the only one.
    for (const auto &[known, text] : reasons) {
        if (known == kind)
            return QCoreApplication::translate("Tolvik", text);
    }
    // Unknown, and any other kind without advice, gives an empty string.
    return QString();
}
