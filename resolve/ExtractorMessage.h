#pragma once

#include <QString>

// The extractor's known failures, told by the words of its error line, and what the user can
// do about each.
class ExtractorMessage {
public:
    enum class Kind {
        Unknown,
        SignIn,
        AgeLimit,
        Private,
        MembersOnly,
        Removed,
        NotInCountry,
        TooManyRequests,
        NoFormats,
    };

    static Kind kindOf(const QString &errorLine);
    // A short reason that says what to do; empty for Unknown.
    static QString reason(Kind kind);
};
