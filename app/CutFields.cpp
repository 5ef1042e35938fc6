/*
 * Builds the six time fields of a cut inside two group boxes, placed side by side or one above the
 * other by fixed coordinates per arrangement. The constructor calls makeGroup once for the start
 * and once for the stop, each filling three slots of fields_, then sizes the widget to hold both
 * boxes with a 9-pixel gap. read() turns the fields into a MusicCut or a refusal; refusalText
 * words the refusal; retranslate sets every caption and resets the fields to their default values.
 */
#include "CutFields.h"

#include "ConverterMessages.h"
#include "CutTime.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Where a group's labels and fields stand; the Download tab's groups are narrower.
struct Layout {
    int width;
    int secondsX;
    int millisecondsX;
    int secondsLabelX;
    int millisecondsLabelX;
    int millisecondsLabelWidth;
};

// Pixel positions inside one group box, in the order of the Layout fields; the side-by-side groups
// are 201 wide, the stacked ones 211.
const Layout sideBySide = {201, 71, 130, 105, 169, 32};
const Layout stacked = {211, 75, 135, 110, 174, 31};

const int groupHeight = 61;

QString name(const char *prefix, const char *point, const char *unit, const char *suffix) {
    return QLatin1String(prefix) + QLatin1String(point) + QLatin1String(unit) +
           QLatin1String(suffix);
}

// Minutes and seconds take two digits, milliseconds three in a wider field, so that
// 500 ms is not cut to 50.
QLineEdit *timeField(QWidget *parent, const QString &objectName, int x, int digits) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // Three-digit fields are 36 wide, the others 31; every field sits 20 pixels below the box top
    // and is 31 high.
    field->setGeometry(x, 20, digits == 3 ? 36 : 31, 31);
    QFont font;
    font.setPointSize(12);
    font.setFamily(QStringLiteral("Calibri"));
    field->setFont(font);
    field->setMaxLength(digits);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return field;
}

QLabel *unitLabel(QWidget *parent, const QString &objectName, const QRect &geometry) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setGeometry(geometry);
    return label;
}

QString translated(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

CutFields::CutFields(QWidget *parent, Arrangement arrangement, const char *suffix)
    : QWidget(parent) {
    setObjectName(QLatin1String("cutFields") + QLatin1String(suffix));
    // Slots 0 to 2 are the start's minutes, seconds and milliseconds, slots 3 to 5 the stop's.
    groups_[0] = makeGroup(arrangement, suffix, "Start", 0, &fields_[0]);
    groups_[1] = makeGroup(arrangement, suffix, "Stop", 1, &fields_[3]);
    const Layout &layout = arrangement == Arrangement::SideBySide ? sideBySide : stacked;
    // Side by side: 2 × 201 + 9 = 411 wide and 61 high; stacked: 211 wide and 2 × 61 + 9 = 131
    // high.
    resize(arrangement == Arrangement::SideBySide ? 2 * layout.width + 9 : layout.width,
           arrangement == Arrangement::SideBySide ? groupHeight : 2 * groupHeight + 9);
    retranslate();
}

CutFields::Group CutFields::makeGroup(Arrangement arrangement, const char *suffix,
                                      const char *point, int index, QLineEdit **fields) {
    const Layout &layout = arrangement == Arrangement::SideBySide ? sideBySide : stacked;
    Group group;
    group.box = new QGroupBox(this);
    group.box->setObjectName(name("gb", point, "", suffix));
    // The second group is moved by one box and the gap: to x 210 side by side, to y 70 stacked.
    const int offset =
        index * (arrangement == Arrangement::SideBySide ? layout.width + 9 : groupHeight + 9);
    group.box->setGeometry(arrangement == Arrangement::SideBySide
                               ? QRect(offset, 0, layout.width, groupHeight)
                               : QRect(0, offset, layout.width, groupHeight));
    group.units = {
        unitLabel(group.box, name("lb", point, "Min", suffix), QRect(45, 30, 25, 16)),
        unitLabel(group.box, name("lb", point, "Sec", suffix),
                  QRect(layout.secondsLabelX, 30, 21, 16)),
        unitLabel(group.box, name("lb", point, "Ms", suffix),
                  QRect(layout.millisecondsLabelX, 30, layout.millisecondsLabelWidth, 16))};
    fields[0] = timeField(group.box, name("pt", point, "Min", suffix), 10, 2);
    fields[1] = timeField(group.box, name("pt", point, "Sec", suffix), layout.secondsX, 2);
    fields[2] = timeField(group.box, name("pt", point, "Ms", suffix), layout.millisecondsX, 3);
    // The unit labels beside the fields say nothing to a screen reader on their own.
    const QString at = QLatin1String(point);
    // The cut point ("Start" or "Stop") is inserted as it stands, not translated.
    fields[0]->setAccessibleName(translated("%1 minutes").arg(at));
    fields[1]->setAccessibleName(translated("%1 seconds").arg(at));
    fields[2]->setAccessibleName(translated("%1 milliseconds").arg(at));
    return group;
}

CutFields::Reading CutFields::read(bool wanted) const {
    Reading reading;
    if (!wanted)
        return reading;
    const std::optional<int> start = CutTime::read(fields_[0], fields_[1], fields_[2]);
    // The stop fields are read only when the start parsed.
    const std::optional<int> end =
        start ? CutTime::read(fields_[3], fields_[4], fields_[5]) : std::nullopt;
    // Checks run in this order, so a field that does not parse is reported before any negative
    // value, and an equal start and stop counts as Reversed: start 0:00.000 and stop 1:00.000 give
    // 0 and 6000 hundredths, a valid cut.
    if (!start || !end)
        reading.refusal = Refusal::NotANumber;
    else if (*start < 0 || *end < 0)
        reading.refusal = Refusal::Negative;
    else if (*end <= *start)
        reading.refusal = Refusal::Reversed;
    else
        reading.cut = MusicCut{uint32_t(*start), uint32_t(*end)};
    return reading;
}

QString CutFields::refusalText(Refusal refusal) {
    switch (refusal) {
    // None has no message and falls through to the empty string.
    case Refusal::None:
        break;
    case Refusal::NotANumber:
    case Refusal::Negative:
        return translated(QT_TRANSLATE_NOOP("Tolvik", "Enter a valid number"));
    case Refusal::Reversed:
        // The reversed-cut text is the converter's own message for ReversedCut, fetched with the
        // MP4 kind whichever tab asks.
        return ConverterMessages::result(ConversionResult::ReversedCut, InputKind::Mp4);
    }
    return QString();
}

void CutFields::retranslate() {
    groups_[0].box->setTitle(translated("Start from"));
    groups_[1].box->setTitle(translated("Stop at"));
    for (const Group &group : groups_) {
        group.units[0]->setText(translated("Min"));
        group.units[1]->setText(translated("Sec"));
        group.units[2]->setText(translated("Msec"));
    }
    // Retranslating resets every field to "0" and then the stop minutes to "1", so values typed
    // before it are lost.
    for (QLineEdit *field : fields_)
        field->setText(translated("0"));
    // A cut of the first minute.
    fields_[3]->setText(translated("1"));
}
