#pragma once

#include "MusicCut.h"

#include <QWidget>
#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;

// The six time fields of a cut, built the same on every tab that cuts: a "Start from"
// and a "Stop at" group, each with minutes, seconds and milliseconds. Object names end
// in the tab's suffix ("ptStartMin" + "_2"), so that each field keeps its name.
class CutFields : public QWidget {
    Q_OBJECT

public:
    // Side by side on the Download tab, one above the other in a converter tab's group.
    enum class Arrangement { SideBySide, Stacked };
    // Why typed times make no cut.
    enum class Refusal { None, NotANumber, Negative, Reversed };
    struct Reading {
        // Empty when no cut is wanted or it is refused.
        std::optional<MusicCut> cut;
        Refusal refusal = Refusal::None;
    };

    CutFields(QWidget *parent, Arrangement arrangement, const char *suffix);

    // The cut the fields hold when one is wanted. A field that is not a base-10 number
    // (empty, letters, a lone sign), a time before zero, or a stop not after the start
    // is refused: no cut is made of what the user did not mean.
    Reading read(bool wanted) const;
    // The message that tells the user why.
    static QString refusalText(Refusal refusal);

    // Start minutes, seconds, milliseconds, then the stop's: the order of the Tab key.
    const std::array<QLineEdit *, 6> &fields() const { return fields_; }
    void retranslate();

private:
    struct Group {
        QGroupBox *box;
        std::array<QLabel *, 3> units;
    };
    Group makeGroup(Arrangement arrangement, const char *suffix, const char *point, int index,
                    QLineEdit **fields);

    std::array<Group, 2> groups_;
    std::array<QLineEdit *, 6> fields_;
};
