/*
 * Turns a merge result into the message shown to the user, choosing the video or the audio wording
 * from the detail's input. Each text is passed as a literal to the marker so it can be found for
 * translation, and is translated at run time by the translate function held in translate_.
 */
#include "MergeTexts.h"

// lupdate finds the texts to translate by this marker; it leaves the text as it is.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

std::string MergeTexts::result(MergeResult result, const MergeDetail &detail) const {
    // detail.input defaults to Video, so a caller that passes no detail gets the video wording of
    // a refusal.
    const bool video = detail.input == MergeInput::Video;
    switch (result) {
    case MergeResult::Written:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Merge successful !"));
    case MergeResult::OutputUnwritable:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to open output file !"));
    case MergeResult::InputUnreadable:
        return video ? translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read the video file !"))
                     : translate_(QT_TRANSLATE_NOOP("Tolvik", "Unable to read the audio file !"));
    case MergeResult::InputIsFolder:
        return video ? translate_(QT_TRANSLATE_NOOP("Tolvik", "The video file is a folder !"))
                     : translate_(QT_TRANSLATE_NOOP("Tolvik", "The audio file is a folder !"));
    case MergeResult::NotMp4:
        return video
                   ? translate_(QT_TRANSLATE_NOOP("Tolvik", "The video file is not an MP4 file !"))
                   : translate_(QT_TRANSLATE_NOOP("Tolvik", "The audio file is not an MP4 file !"));
    case MergeResult::DamagedIndex:
        return video ? translate_(QT_TRANSLATE_NOOP(
                           "Tolvik", "Error parsing the video file: its index is damaged !"))
                     : translate_(QT_TRANSLATE_NOOP(
                           "Tolvik", "Error parsing the audio file: its index is damaged !"));
    case MergeResult::CutShort:
        return video ? translate_(QT_TRANSLATE_NOOP("Tolvik", "The video file is cut short !"))
                     : translate_(QT_TRANSLATE_NOOP("Tolvik", "The audio file is cut short !"));
    case MergeResult::NoVideo:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "No video in the video file !"));
    // The placeholder is replaced after translation so a translation may put the codec anywhere in
    // its sentence.
    case MergeResult::VideoCodec: {
        std::string text = translate_(
            QT_TRANSLATE_NOOP("Tolvik", "The video codec %1 cannot be merged without re-encoding: "
                                        "H.264, H.265, AV1 or VP9 can !"));
        // Only the first %1 is replaced; a translation without it is shown without the codec.
        const size_t at = text.find("%1");
        if (at != std::string::npos)
            text.replace(at, 2, detail.codec);
        return text;
    }
    case MergeResult::NoAac:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "No AAC audio in the audio file !"));
    case MergeResult::Encrypted:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "The audio is encrypted !"));
    case MergeResult::TooLarge:
        return translate_(QT_TRANSLATE_NOOP("Tolvik", "The merged file would be too large !"));
    // NotRun and Ready are not outcomes to report; they, like any value outside the enumeration,
    // reach the generic text below.
    case MergeResult::NotRun:
    case MergeResult::Ready:
        break;
    }
    return translate_(QT_TRANSLATE_NOOP("Tolvik", "Error !"));
}
