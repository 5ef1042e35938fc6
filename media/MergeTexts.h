#pragma once

#include "MergeResult.h"

#include <string>

// The words for merge results, with the reason of a refusal. Messages pass through
// translate, whose context is the window's, "Tolvik".
class MergeTexts {
public:
    using Translate = std::string (*)(const char *sourceText);

    explicit MergeTexts(Translate translate = untranslated) : translate_(translate) {}

    std::string result(MergeResult result, const MergeDetail &detail = {}) const;

private:
    static std::string untranslated(const char *sourceText) { return sourceText; }

    Translate translate_;
};
