#pragma once

#include <QByteArray>
#include <QString>

// How one transfer ended: the single report a Transfer gives.
struct TransferResult {
    enum class Status { Saved, Failed, Cancelled };

    // What went wrong, for a caller that acts on the cause; `reason` says it in words.
    enum class Failure {
        None,
        Refused, // an address or scheme that is not fetched, or a refused redirect
        TooManyRedirects,
        HttpStatus,      // the server answered with an error status
        ConnectionReset, // closed before any answer
        CutShort,        // the body ended before its announced end
        TimedOut,
        TooSlow,
        HostNotFound,
        ConnectionRefused,
        PartialAnswer,   // a range that was not asked for, or a resume answered wrongly
        ChangedOnServer, // a resumed answer names another file than the first answer
        Framing,         // the server's lengths contradict each other
        Compressed,      // the server sent the body compressed although asked not to
        FileUnavailable, // the part file cannot be created or renamed into place
        FolderGone,
        FolderNotWritable,
        DiskFull,
        WriteFailed,
        Network, // any other transport error
    };

    Status status = Status::Failed;
    Failure failure = Failure::None;
    // For the user, in a few words ("HTTP 404 Not Found", "timed out"); empty when saved.
    // Server text in it is shown as sent, without control or bidi characters; it is never
    // meant as a format string.
    QString reason;
    // The media type the server gave ("video/mp4"), without parameters, in lower case.
    QByteArray contentType;
    // Where the finished file is: the name asked for or, when that was taken meanwhile, the
    // next free numbered one. Empty unless saved.
    QString path;
    // The server announced the body's length. Otherwise (chunked, or ended by closing the
    // connection) the network cannot tell a cut from the end, and the caller checks the file.
    bool lengthKnown = false;
    // After a failure on the network: the part file and its control file stay, and the same
    // download started again resumes from them when the server still has the same file.
    bool partKept = false;
};
