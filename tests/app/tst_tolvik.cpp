/*
 * Checks the Tolvik main window as built. Each test function gets a fresh WorkingFolder from init.
 * Most build and show a window through makeWindow, look up children by objectName through child or
 * findChild, and compare titles, sizes, geometry, captions, enabled and checked states, cursors,
 * pictures and creation order against fixed values. The settings tests put bytes in place before
 * makeWindow and read the file back through Settings::path() afterwards, so the window's start-up
 * reading and writing of its configuration is checked from outside. Each data-driven test pairs a
 * _data slot with its runner, and cleanup destroys the window before the folder.
 */
#include "OffscreenMain.h"
#include "Settings.h"
#include "Tolvik.h"
#include "WorkingFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

#ifdef Q_OS_WIN
// Line separator the configuration file is expected to use on each platform; expected file
// contents are joined with it, so the same rows hold on Windows and elsewhere.
const QByteArray nl = "\r\n";
#else
const QByteArray nl = "\n";
#endif

// Placeholder the empty output-folder field must show; startState and missingSettingsCreated both
// compare against it.
const QString noFolderHint = QStringLiteral("No folder selected - Using current directory");

// Returns the current bytes of the file Settings::path() names, or an empty array when it cannot
// be opened, so a missing file and an empty one compare alike.
QByteArray configBytes() {
    QFile file(Settings::path());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Writes to config.dat by a relative name, in whatever folder is current. QVERIFY and QCOMPARE in
// a void helper record the failure but return only from this helper, not from the calling test.
void writeConfig(const QByteArray &bytes) {
    QFile file(QStringLiteral("config.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The visible text of a label, button, group box or line edit.
QString captionOf(const QWidget *widget) {
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->title();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    // Any other widget class yields a marker that no caption row uses, so naming a widget of
    // another kind shows up as a difference rather than as an empty match.
    return QStringLiteral("<no caption>");
}

} // namespace

// QtTest runs the private slots in declaration order and calls init before and cleanup after each
// one; the methods under the second private section are ordinary helpers and are never run as
// tests.
class TolvikTest : public QObject {
    Q_OBJECT

private slots:
    void slotOrder();
    void init();
    void cleanup();

    void startState();
    void accessibleNames();
    void linkField();
    void timeFields_data();
    void timeFields();
    void captions_data();
    void captions();
    void creationOrder_data();
    void creationOrder();
    void tabSizes_data();
    void tabSizes();
    void listGrowsWithWindow();
    void builtInPictures();
    void localPictureWins();

    void missingSettingsCreated();
    void settingsRestore_data();
    void settingsRestore();
    void restoredVideoChoiceAdjustsTab();
    void unreadableSettingsIgnored();
    void nonAsciiFolderSurvivesWriteAndRead();

private:
    void makeWindow();
    void verifyResizable();
    template <class Widget> Widget *child(const char *name);

    // Owned per test function: init creates the folder, makeWindow the window, and cleanup resets
    // both, the window first.
    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
};

// Slots are the window's public face to the form: all of them, in
// their declared order and access, and nothing else.
void TolvikTest::slotOrder() {
    // Only methods Tolvik declares itself are walked: indices start at methodOffset, so the slots
    // and signals of QWidget and QObject are left out.
    const QMetaObject &meta = Tolvik::staticMetaObject;
    const QStringList publicSlots = {"on_pbGet_clicked()"};
    const QStringList privateSlots = {"on_cbCut2_clicked()",  "on_tabWidget_currentChanged(int)",
                                      "on_rbVideo_clicked()", "on_rbAudio_clicked()",
                                      "pbOutputDir()",        "on_pushButton_clicked()"};
    QStringList actual;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Every method Tolvik adds must be a slot; a signal or an invokable method added to the
        // class fails here.
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        const bool isPublic = method.access() == QMetaMethod::Public;
        // Public slots must come first: with one public slot, index offset+0 must be public and
        // offsets 1 to 6 private, so a slot moved to another section fails here even when the
        // names below still match.
        QCOMPARE(isPublic, i - meta.methodOffset() < publicSlots.size());
        actual << QString::fromLatin1(method.methodSignature());
    }
    // Exact list of seven signatures in declared order, so an added, removed, renamed or reordered
    // slot fails as well.
    QCOMPARE(actual, publicSlots + privateSlots);
}

void TolvikTest::init() {
    // A new WorkingFolder for every test function, made before any window exists.
    folder = std::make_unique<WorkingFolder>();
}

void TolvikTest::cleanup() {
    // The window goes before the folder it was started in; for tests that never call makeWindow
    // the reset of an empty pointer does nothing.
    window.reset();
    folder.reset();
}

void TolvikTest::makeWindow() {
    window = std::make_unique<Tolvik>();
    // Shown and exposed before any geometry is compared, since a widget's layouts are applied when
    // it is shown.
    window->show();
    // On failure QVERIFY leaves only this helper; the calling test goes on with the window as it
    // is.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

template <class Widget> Widget *TolvikTest::child(const char *name) {
    // Searches the whole tree below the window, not only direct children, for an object of class
    // Widget with exactly this name; when nothing matches, the warning names both class and name
    // and the null result is returned as is.
    auto *widget = window->findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no %s named %s", Widget::staticMetaObject.className(), name);
    return widget;
}

void TolvikTest::startState() {
    makeWindow();
    QCOMPARE(window->objectName(), QStringLiteral("Tolvik"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Clipwren"));
    // 545 by 635 is the size for the Download tab; tabSizes checks that the window takes it back
    // when that tab is selected again.
    QCOMPARE(window->size(), QSize(545, 635));
    verifyResizable();

    auto *tabs = child<QTabWidget>("tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 4);
    const QStringList tabTexts = {"Download", "(Re)convert MP4 to music file",
                                  "Convert FLV to music file", "Info"};
    // Page object names do not follow tab order: the second tab's page is tab_4 and the third's
    // tab_2, and other tests look pages up by these names.
    const char *pages[] = {"tab", "tab_4", "tab_2", "tab_3"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->tabText(i), tabTexts.at(i));
        QCOMPARE(tabs->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    }
    // The Download tab is current at start; tabSizes shows that the window's size follows the
    // current tab.
    QCOMPARE(tabs->currentIndex(), 0);

    QVERIFY(child<QRadioButton>("rbAudio")->isChecked());
    QVERIFY(!child<QRadioButton>("rbVideo")->isChecked());
    // QVERIFY2's message is the widget name, so a failure says which of the listed widgets broke.
    for (const char *box : {"cbCut2", "cbKeep", "cbCutMP4Converter", "cbCut"})
        QVERIFY2(!child<QCheckBox>(box)->isChecked(), box);
    for (const char *enabled : {"cbCut2", "cbKeep", "pbGet", "rbAudio", "rbVideo", "leOutputDir",
                                "pBOpenMP4File", "pBOpenFile", "cbCutMP4Converter", "cbCut"})
        QVERIFY2(child<QWidget>(enabled)->isEnabled(), enabled);
    for (const char *disabled : {"gbStart_2", "gbStop_2", "gbCutMP4Converter", "gbCut",
                                 "pbConvertMP4Converter", "pbConvert"})
        QVERIFY2(!child<QWidget>(disabled)->isEnabled(), disabled);
    // leOutputDir is required to be both enabled and read-only: it can take focus and show its
    // text, while typing into it has no effect.
    for (const char *readOnly : {"leOutputDir", "leInputFileMP4Converter", "leSampleSize",
                                 "leSoundformat", "leSampleRate", "leFile"})
        QVERIFY2(child<QLineEdit>(readOnly)->isReadOnly(), readOnly);
    // Only these six widgets are required to show a pointing hand; the cursor of every other
    // widget is left unchecked.
    for (const char *clickable :
         {"cbCut2", "cbCutMP4Converter", "cbKeep", "pbGet", "rbAudio", "rbVideo"})
        QCOMPARE(child<QWidget>(clickable)->cursor().shape(), Qt::PointingHandCursor);

    // The folder button is found by class alone, as a direct QToolButton child of the Download
    // page; a tool button nested deeper, like the clear button inside the link field, is not a
    // direct child and cannot match.
    auto *folderButton =
        child<QWidget>("tab")->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(folderButton);
    QCOMPARE(folderButton->geometry(), QRect(460, 100, 60, 50));
    QCOMPARE(folderButton->cursor().shape(), Qt::PointingHandCursor);
    // A placeholder shows only while the text is empty, so this also requires leOutputDir to start
    // without text.
    QCOMPARE(child<QLineEdit>("leOutputDir")->placeholderText(), noFolderHint);
}

// Every control without its own text has a name for screen readers, and a button showing
// only a picture says what it does when pointed at.
void TolvikTest::accessibleNames() {
    makeWindow();
    // Goes over every descendant widget of the window, not only the named ones, so widgets created
    // in code are held to the same rule.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Only line edits, tool buttons and scroll areas are checked; labels, buttons and group
        // boxes carry their own visible text.
        const bool textless = qobject_cast<QLineEdit *>(widget) ||
                              qobject_cast<QToolButton *>(widget) ||
                              qobject_cast<QScrollArea *>(widget);
        // Qt's own parts (the tab bar's scroll buttons, a scroll area's viewport) are Qt's.
        if (!textless || widget->objectName() == QLatin1String("qt_scrollarea_viewport") ||
            qobject_cast<QTabBar *>(widget->parentWidget()))
            continue;
        // Class name and object name together make the failure message, since an unnamed widget
        // would otherwise give an empty one.
        const QString what =
            widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(what));
        if (qobject_cast<QToolButton *>(widget))
            QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(what));
    }
    // The clear button says what it does, not what the link field is for.
    auto *clear = child<QLineEdit>("leVideoLink")->findChild<QToolButton *>();
    // The clear button is the first QToolButton found anywhere inside the field by a recursive
    // search, and its tooltip must not be a copy of the field's.
    QVERIFY(clear->toolTip() != child<QLineEdit>("leVideoLink")->toolTip());
}

void TolvikTest::linkField() {
    makeWindow();
    auto *link = child<QLineEdit>("leVideoLink");
    QVERIFY(link);
    // className is compared as a C string, so the field must be the subclass LineEditButton
    // itself, not just any QLineEdit.
    QCOMPARE(link->metaObject()->className(), "LineEditButton");
    QCOMPARE(link->parentWidget()->objectName(), QStringLiteral("tab"));
    QCOMPARE(link->geometry(), QRect(100, 55, 411, 30));
    QCOMPARE(link->font().family(), QStringLiteral("Calibri"));
    QCOMPARE(link->font().pointSize(), 12);
    QCOMPARE(link->toolTip(), QStringLiteral("Enter video URL in here"));
    // Only the start of the placeholder is fixed; the rest of the example address may change.
    QVERIFY(link->placeholderText().startsWith(QStringLiteral("https://www.youtube.com/")));

    // A shared link with its tracking parameters is whole; past the limit it is no link.
    link->setFocus();
    // setText is used instead of typing, so the limit must hold for text set from code as well;
    // 150 characters are kept whole.
    link->setText(QString(150, QLatin1Char('x')));
    QCOMPARE(link->text().size(), 150);
    link->setText(QString(5000, QLatin1Char('x')));
    // The field keeps one character more than maxLinkLength: 5000 characters come back as
    // maxLinkLength + 1, so a clipped paste stays past the limit instead of becoming a text of
    // exactly the limit.
    QCOMPARE(link->text().size(), Tolvik::maxLinkLength + 1);
}

void TolvikTest::timeFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");

    // Eighteen fields: start and stop minutes, seconds and milliseconds in the cut group boxes of
    // the three tabs. Positions are relative to the group box; on gbStart_2 and gbStop_2 the
    // columns sit at x 10, 71 and 130, on the other four boxes at 10, 75 and 135. Stop minutes
    // start at 1, every other field at 0.
    const struct {
        const char *name;
        const char *parent;
        QPoint position;
        const char *text;
    } fields[] = {
        {"ptStartMs_2", "gbStart_2", {130, 20}, "0"}, {"ptStartMin_2", "gbStart_2", {10, 20}, "0"},
        {"ptStartSec_2", "gbStart_2", {71, 20}, "0"}, {"ptStopMs_2", "gbStop_2", {130, 20}, "0"},
        {"ptStopMin_2", "gbStop_2", {10, 20}, "1"},   {"ptStopSec_2", "gbStop_2", {71, 20}, "0"},
        {"ptStopMs_3", "gbStop_3", {135, 20}, "0"},   {"ptStopMin_3", "gbStop_3", {10, 20}, "1"},
        {"ptStopSec_3", "gbStop_3", {75, 20}, "0"},   {"ptStartMin_3", "gbStart_3", {10, 20}, "0"},
        {"ptStartSec_3", "gbStart_3", {75, 20}, "0"}, {"ptStartMs_3", "gbStart_3", {135, 20}, "0"},
        {"ptStopMs", "gbStop", {135, 20}, "0"},       {"ptStopMin", "gbStop", {10, 20}, "1"},
        {"ptStopSec", "gbStop", {75, 20}, "0"},       {"ptStartMin", "gbStart", {10, 20}, "0"},
        {"ptStartSec", "gbStart", {75, 20}, "0"},     {"ptStartMs", "gbStart", {135, 20}, "0"},
    };
    // Milliseconds take three digits, minutes and seconds two.
    for (const auto &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        // The digit count comes from the name alone: ptStartMs_2 contains Ms and gets 3, while
        // ptStartMin_2 and ptStartSec_2 do not and get 2.
        QTest::newRow(f.name) << name << QString::fromLatin1(f.parent) << f.position
                              << QString::fromLatin1(f.text) << (name.contains("Ms") ? 3 : 2);
    }
}

void TolvikTest::timeFields() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QPoint, position);
    QFETCH(QString, text);
    QFETCH(int, digits);
    makeWindow();

    auto *field = window->findChild<QLineEdit *>(name);
    QVERIFY(field);
    QCOMPARE(field->parentWidget()->objectName(), parent);
    // Width follows the digit count, 36 pixels for three digits and 31 for two, at a height of 31;
    // the top-left corner comes from the row.
    QCOMPARE(field->geometry(), QRect(position, QSize(digits == 3 ? 36 : 31, 31)));
    QCOMPARE(field->text(), text);
    QCOMPARE(field->maxLength(), digits);
    QCOMPARE(field->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(field->font().family(), QStringLiteral("Calibri"));
    QCOMPARE(field->font().pointSize(), 12);

    // One digit more is refused, whether typed or set.
    field->setText(QStringLiteral("1234"));
    // The limit comes from maxLength, which setText obeys as well: 1234 is left as 123 in a
    // millisecond field and as 12 in a minute or second field.
    QCOMPARE(field->text(), QStringLiteral("1234").left(digits));

    // The widest number fits: no digit scrolls out of sight.
    const QString widest(digits, QLatin1Char('8'));
    // The contents rectangle is worked out the way the style lays out a line edit: the option is
    // filled from the field and given the style's default frame width before the sub-element
    // rectangle is asked for.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    // This rectangle is the room left for text. The check below measures a text made only of
    // eights in the field's own font, so a font change that widens digits fails here before a
    // digit can scroll out of sight.
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    // Beside the text a line edit keeps two pixels on either side, the cursor and one more.
    QVERIFY(field->fontMetrics().horizontalAdvance(widest) + 6 <= contents.width());
}

void TolvikTest::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // Each row is an object name and the text captionOf must return. Empty captions belong to line
    // edits that start empty and to label_2 and lblHome_2, which show pictures; the FLV tab's
    // read-only fields start with Unknown and None selected.
    const char *const rows[][2] = {
        // Download
        {"pbGet", "Download and convert"},
        {"gbStart_2", "Start from"},
        {"lbStartMs_2", "Msec"},
        {"lbStartSec_2", "Sec"},
        {"lbStartMin_2", "Min"},
        {"gbStop_2", "Stop at"},
        {"lbStopSec_2", "Sec"},
        {"lbStopMin_2", "Min"},
        {"lbStopMs_2", "Msec"},
        {"cbCut2", "Cut"},
        {"cbKeep", "Keep MP4 file"},
        {"leOutputDir", ""},
        {"lbInfoDown", "Enter video URL, make selections and click 'Download and convert'"},
        {"lbFolder", "Save to:"},
        {"rbVideo", "Video"},
        {"rbAudio", "Music"},
        {"lbLink", "Video URL:"},
        {"lbMusVid", "Video or music:"},
        {"pushButton", "Remove finished downloads from list"},
        {"leVideoLink", ""},
        // (Re)convert MP4
        {"gbCutMP4Converter", "Cut details"},
        {"gbStop_3", "Stop at"},
        {"lbStopSec_3", "Sec"},
        {"lbStopMin_3", "Min"},
        {"lbStopMs_3", "Msec"},
        {"gbStart_3", "Start from"},
        {"lbStartMs_3", "Msec"},
        {"lbStartSec_3", "Sec"},
        {"lbStartMin_3", "Min"},
        {"lbInfoMP4Converter", "Select an MP4 file to convert to an audio file"},
        {"pbConvertMP4Converter", "Convert"},
        {"pBOpenMP4File", "Select MP4 File"},
        {"cbCutMP4Converter", "Cut"},
        {"leInputFileMP4Converter", ""},
        // Convert FLV
        {"gbCut", "Cut details"},
        {"gbStop", "Stop at"},
        {"lbStopSec", "Sec"},
        {"lbStopMin", "Min"},
        {"lbStopMs", "Msec"},
        {"gbStart", "Start from"},
        {"lbStartMs", "Msec"},
        {"lbStartSec", "Sec"},
        {"lbStartMin", "Min"},
        {"pbConvert", "Convert"},
        {"cbCut", "Cut"},
        {"lbInfo", "Select a FLV file to convert to an audio file"},
        {"pBOpenFile", "Select FLV File"},
        {"gbAudioInfo", "Audio information"},
        {"leSampleSize", "Unknown"},
        {"lbFilelab", "File"},
        {"leSoundformat", "Unknown"},
        {"lbSampleSize", "Sample size"},
        {"leSampleRate", "Unknown"},
        {"lbSampleRate", "Sample rate"},
        {"lbSoundFormat", "Sound format"},
        {"leFile", "None selected"},
        // Info
        {"lblAuthor", "Made by the Clipwren developers"},
        {"label_2", ""},
        {"lbWeb_2", "<a href=\"http://clipwren.example.org\">http://clipwren.example.org</a>"},
        {"lblVersion", "Version: 1.5.2"},
        {"lblProgInfo", "Downloads from YouTube and, through yt-dlp, from many other sites"},
        {"lblHome_2", ""},
    };
    // Captions are read as UTF-8, so a row may hold text beyond ASCII; object names are read as
    // Latin-1.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
}

void TolvikTest::captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    makeWindow();
    // findChild searches the whole window by name for any QWidget, so captionOf picks which text
    // to read by the widget's actual class.
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(captionOf(widget), caption);
}

// Creation order is the stacking order of each page.
void TolvikTest::creationOrder_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("children");

    // Direct children of the Download page in creation order; the final empty name is a direct
    // child without an object name, which has to come after all the named ones.
    QTest::newRow("Download") << "tab" << QStringList{"pbGet",
                                                      "cutFields_2",
                                                      "cbCut2",
                                                      "cbKeep",
                                                      "leOutputDir",
                                                      "lbInfoDown",
                                                      "lbFolder",
                                                      "rbVideo",
                                                      "rbAudio",
                                                      "lbLink",
                                                      "lbMusVid",
                                                      "scrollAreaDownloads",
                                                      "pushButton",
                                                      "lblmusicimg",
                                                      "label",
                                                      "leVideoLink",
                                                      ""};
    QTest::newRow("MP4") << "tab_4"
                         << QStringList{"gbCutMP4Converter",       "lbInfoMP4Converter",
                                        "pbConvertMP4Converter",   "pBOpenMP4File",
                                        "cbCutMP4Converter",       "leInputFileMP4Converter",
                                        "gbCutMP4ConverterWritten"};
    QTest::newRow("MP4 cut") << "gbCutMP4Converter" << QStringList{"cutFields_3"};
    QTest::newRow("FLV") << "tab_2"
                         << QStringList{"gbCut",      "pbConvert",   "cbCut",       "lbInfo",
                                        "pBOpenFile", "gbAudioInfo", "gbCutWritten"};
    QTest::newRow("FLV cut") << "gbCut" << QStringList{"cutFields"};
    // The cut fields are built alike on the three tabs.
    for (const QString suffix : {"_2", "_3", ""}) {
        // For each suffix, _2, _3 and none, one row for the cut-fields container and two for its
        // start and stop group boxes: nine rows in all.
        QTest::addRow("cut fields%s", qPrintable(suffix))
            << "cutFields" + suffix << QStringList{"gbStart" + suffix, "gbStop" + suffix};
        for (const QString point : {"Start", "Stop"}) {
            QStringList children;
            // Labels come before fields, each in the order minutes, seconds, milliseconds:
            // gbStart_2 expects lbStartMin_2, lbStartSec_2, lbStartMs_2, ptStartMin_2,
            // ptStartSec_2, ptStartMs_2.
            for (const char *kind : {"lb", "pt"})
                for (const char *unit : {"Min", "Sec", "Ms"})
                    children << kind + point + unit + suffix;
            QTest::addRow("cut %s%s", qPrintable(point), qPrintable(suffix))
                << "gb" + point + suffix << children;
        }
    }
    QTest::newRow("FLV audio") << "gbAudioInfo"
                               << QStringList{"leSampleSize",  "lbFilelab",    "leSoundformat",
                                              "lbSampleSize",  "leSampleRate", "lbSampleRate",
                                              "lbSoundFormat", "leFile"};
    QTest::newRow("Info") << "tab_3" << QStringList{"lblAuthor",    "label_2",      "lbWeb_2",
                                                    "lblVersion",   "lblProgInfo",  "lblHome_2",
                                                    "lblExtractor", "pbPreferences"};
}

void TolvikTest::creationOrder() {
    QFETCH(QString, parent);
    QFETCH(QStringList, children);
    makeWindow();
    auto *container = window->findChild<QWidget *>(parent);
    QVERIFY(container);
    QStringList names;
    // FindDirectChildrenOnly keeps grandchildren out, and findChildren follows the children list,
    // whose order is the order of adding unless raise or lower change it, which also makes it the
    // stacking order.
    for (const QWidget *widget :
         container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        names << widget->objectName();
    QCOMPARE(names, children);
}

void TolvikTest::tabSizes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    // The window takes the current tab's size: 330 high on the MP4 page and 450 on the FLV and
    // Info pages, all 545 wide.
    QTest::newRow("MP4") << 1 << QSize(545, 330);
    QTest::newRow("FLV") << 2 << QSize(545, 450);
    QTest::newRow("Info") << 3 << QSize(545, 450);
}

void TolvikTest::tabSizes() {
    QFETCH(int, index);
    QFETCH(QSize, size);
    makeWindow();
    auto *tabs = child<QTabWidget>("tabWidget");

    // The comparison follows at once, so the resize must happen inside setCurrentIndex and not on
    // a later event.
    tabs->setCurrentIndex(index);
    QCOMPARE(window->size(), size);
    verifyResizable();

    tabs->setCurrentIndex(0);
    // Going back to Download must restore 545 by 635 and not keep the smaller size of the page
    // shown last.
    QCOMPARE(window->size(), QSize(545, 635));
    verifyResizable();
}

void TolvikTest::verifyResizable() {
    // Sizes must come from resize and not from fixed-size constraints: the minimum stays below 300
    // by 200 and the maximum is unbounded, so the user can still resize after any tab switch.
    QVERIFY(window->minimumWidth() < 300 && window->minimumHeight() < 200);
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Made taller than its natural size, the window gives the room to the download list; the
// button below the list stays below it, and nothing scrolls.
void TolvikTest::listGrowsWithWindow() {
    makeWindow();
    auto *list = child<QScrollArea>("scrollAreaDownloads");
    auto *below = child<QPushButton>("pushButton");
    const QRect builtList = list->geometry();
    const QPoint builtBelow = below->pos();

    // 120 pixels taller than the Download tab's natural 635.
    window->resize(545, 635 + 120);
    // QTRY waits for the layout to react to the resize; the list keeps its top-left corner and its
    // bottom edge moves down by exactly 120, so all extra height goes to the list.
    QTRY_COMPARE(list->geometry(), builtList.adjusted(0, 0, 0, 120));
    // The button below moves by the same 120 pixels, keeping its gap to the list.
    QCOMPARE(below->pos(), builtBelow + QPoint(0, 120));
    QVERIFY(!child<QScrollArea>("windowScroll")->verticalScrollBar()->isVisible());

    // Smaller than natural, the page keeps its layout and scrolls instead.
    window->resize(545, 400);
    // At 400 pixels the list returns to its built geometry rather than shrinking below it, and the
    // windowScroll scroll area shows its vertical scroll bar instead.
    QTRY_COMPARE(list->geometry(), builtList);
    QTRY_VERIFY(child<QScrollArea>("windowScroll")->verticalScrollBar()->isVisible());
}

// Started from a folder without "images", the window shows the pictures built into it.
void TolvikTest::builtInPictures() {
    // Precondition: nothing named images exists in the current folder, so every picture must come
    // from the built-in resources.
    QVERIFY(!QFileInfo::exists(QStringLiteral("images")));
    makeWindow();
    QVERIFY(!window->windowIcon().isNull());
    const struct {
        const char *label;
        const char *picture;
    } labels[] = {{"lblmusicimg", "music.png"},
                  {"label", "video.png"},
                  {"label_2", "clipwren_info.png"},
                  {"lblHome_2", "internet.png"}};
    for (const auto &[label, picture] : labels) {
        const QPixmap shown = child<QLabel>(label)->pixmap();
        QVERIFY2(!shown.isNull(), label);
        // Compared as QImage, pixel for pixel, against the resource under :/images/ with the same
        // file name.
        QCOMPARE(shown.toImage(), QPixmap(QStringLiteral(":/images/") + picture).toImage());
    }
    for (const char *scaled : {"lblmusicimg", "label", "label_2"})
        QVERIFY2(child<QLabel>(scaled)->hasScaledContents(), scaled);
    // lblHome_2 shows its picture at natural size, unlike the other three labels.
    QVERIFY(!child<QLabel>("lblHome_2")->hasScaledContents());

    auto *folderButton =
        child<QWidget>("tab")->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    const QPixmap folderPicture(QStringLiteral(":/images/folder.png"));
    QVERIFY(!folderPicture.isNull());
    QVERIFY(!folderButton->icon().isNull());
    // The folder button's icon is shown at twice the picture's size; with the local 9 by 11
    // picture in localPictureWins this gives 18 by 22.
    QCOMPARE(folderButton->iconSize(), folderPicture.size() * 2);
}

// A picture in "images" below the working folder replaces the built-in one.
void TolvikTest::localPictureWins() {
    // The images folder is made by a relative path, in the current folder, before the window
    // starts.
    QVERIFY(QDir().mkdir(QStringLiteral("images")));
    QImage music(7, 5, QImage::Format_RGB32);
    music.fill(Qt::magenta);
    QVERIFY(music.save(QStringLiteral("images/music.png")));
    QImage folder(9, 11, QImage::Format_RGB32);
    folder.fill(Qt::cyan);
    QVERIFY(folder.save(QStringLiteral("images/folder.png")));
    makeWindow();

    const QImage shown = child<QLabel>("lblmusicimg")->pixmap().toImage();
    // The local music picture is 7 by 5 and all magenta, so its size and its centre pixel at (3,
    // 2) show it was loaded instead of the built-in one.
    QCOMPARE(shown.size(), QSize(7, 5));
    QCOMPARE(QColor(shown.pixel(3, 2)), QColor(Qt::magenta));
    auto *folderButton =
        child<QWidget>("tab")->findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    // Twice the local folder picture's 9 by 11.
    QCOMPARE(folderButton->iconSize(), QSize(18, 22));
    // The others still come from the program.
    QCOMPARE(child<QLabel>("label")->pixmap().toImage(),
             QPixmap(QStringLiteral(":/images/video.png")).toImage());
}

void TolvikTest::missingSettingsCreated() {
    // No config.dat may exist in the current folder, either before the window starts or after.
    QVERIFY(!QFile::exists(QStringLiteral("config.dat")));
    makeWindow();
    // In the user's configuration folder, not in the folder the program started in.
    QVERIFY(!QFile::exists(QStringLiteral("config.dat")));
    // The settings path must lie under XDG_CONFIG_HOME, so the test runner's environment decides
    // where the file is written.
    QVERIFY(Settings::path().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    // The default file: music chosen, an empty folder and keep off, three lines joined by the
    // platform separator, with none after the last.
    QCOMPARE(configBytes(), "AUDIO=y" + nl + "DIR=" + nl + "KEEPFLV=n");
    QVERIFY(child<QRadioButton>("rbAudio")->isChecked());
    QCOMPARE(child<QLineEdit>("leOutputDir")->text(), QString());
    QCOMPARE(child<QLineEdit>("leOutputDir")->placeholderText(), noFolderHint);
    QVERIFY(!child<QCheckBox>("cbKeep")->isChecked());
}

void TolvikTest::settingsRestore_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("keep");

    // Going by the expected values, the rows pin down how the file is read: the first line chooses
    // music or video, the third keep, and the second is the folder from its fifth character on,
    // whatever the first four are. A line holding y or Y turns its choice on, otherwise one
    // holding n or N turns it off, otherwise it changes nothing. Fewer than three lines, or an
    // empty third line, apply nothing at all.
    QTest::newRow("video, folder, keep") << QByteArray("AUDIO=n\nDIR=/home/user/Music/\nKEEPFLV=y")
                                         << false << "/home/user/Music/" << true;
    QTest::newRow("music, no folder, drop")
        << QByteArray("AUDIO=y\nDIR=\nKEEPFLV=n") << true << "" << false;
    QTest::newRow("two lines apply nothing")
        << QByteArray("AUDIO=n\nDIR=/home/user/Music/") << true << "" << false;
    QTest::newRow("two ended lines apply nothing")
        << QByteArray("AUDIO=n\nDIR=/home/user/Music/\n") << true << "" << false;
    QTest::newRow("empty file") << QByteArray() << true << "" << false;
    QTest::newRow("lower-case key, capital Y")
        << QByteArray("audio=Y\nDIR=\nkeepflv=Y") << true << "" << true;
    QTest::newRow("capital N selects video")
        << QByteArray("AUDIO=N\nDIR=\nKEEPFLV=n") << false << "" << false;
    // The key no holds an n and the value yes a y; the y wins, so both choices come out on.
    QTest::newRow("y wins over n") << QByteArray("no=yes\nDIR=\nno=yes") << true << "" << true;
    QTest::newRow("neither letter changes nothing")
        << QByteArray("AUDIO=\nDIR=C:\\out\\\nKEEPFLV=1") << true << "C:\\out\\" << false;
    QTest::newRow("key not compared")
        << QByteArray("AUDIO=n\nXYZ=/srv/\nKEEPFLV=n") << false << "/srv/" << false;
    QTest::newRow("DIR= alone") << QByteArray("AUDIO=n\nDIR=\nKEEPFLV=y") << false << "" << true;
    // DI is shorter than the four characters skipped and yields an empty folder instead of
    // failing.
    QTest::newRow("line 2 shorter than the key")
        << QByteArray("AUDIO=n\nDI\nKEEPFLV=y") << false << "" << true;
    // The carriage return of a Windows line ending is not part of the folder: C:/out/ comes back
    // without it.
    QTest::newRow("windows line endings")
        << QByteArray("AUDIO=n\r\nDIR=C:/out/\r\nKEEPFLV=y") << false << "C:/out/" << true;
}

void TolvikTest::settingsRestore() {
    QFETCH(QByteArray, file);
    QFETCH(bool, music);
    QFETCH(QString, folder);
    QFETCH(bool, keep);
    writeConfig(file);
    makeWindow();

    QCOMPARE(child<QRadioButton>("rbAudio")->isChecked(), music);
    // Exactly one of the two radio buttons is checked in every row.
    QCOMPARE(child<QRadioButton>("rbVideo")->isChecked(), !music);
    QCOMPARE(child<QLineEdit>("leOutputDir")->text(), folder);
    QCOMPARE(child<QCheckBox>("cbKeep")->isChecked(), keep);
    // Reading never rewrites the file.
    QCOMPARE(configBytes(), file);
}

void TolvikTest::restoredVideoChoiceAdjustsTab() {
    // A stored video choice with keep on, written with the platform's separator.
    writeConfig("AUDIO=n" + nl + "DIR=" + nl + "KEEPFLV=y");
    makeWindow();
    QVERIFY(child<QRadioButton>("rbVideo")->isChecked());
    // The restored choice already adjusts the tab at start: both the info text and the button end
    // in a plain Download instead of 'Download and convert'.
    QCOMPARE(child<QLabel>("lbInfoDown")->text(),
             QStringLiteral("Enter video URL, make selections and click 'Download'"));
    QCOMPARE(child<QPushButton>("pbGet")->text(), QStringLiteral("Download"));
    for (const char *disabled : {"gbStart_2", "gbStop_2", "cbCut2", "cbKeep"})
        QVERIFY2(!child<QWidget>(disabled)->isEnabled(), disabled);
    // Only enabled states change; the stored choice itself stays.
    QVERIFY(child<QCheckBox>("cbKeep")->isChecked());
}

void TolvikTest::unreadableSettingsIgnored() {
    // A directory named config.dat cannot be opened as a file; the window must still start, with
    // music chosen, no folder and keep off.
    QVERIFY(QDir().mkdir(QStringLiteral("config.dat")));
    makeWindow();
    QVERIFY(child<QRadioButton>("rbAudio")->isChecked());
    QCOMPARE(child<QLineEdit>("leOutputDir")->text(), QString());
    QVERIFY(!child<QCheckBox>("cbKeep")->isChecked());
}

void TolvikTest::nonAsciiFolderSurvivesWriteAndRead() {
    // Accented Latin letters, CJK characters and a space check that the folder goes to disk as
    // UTF-8 and comes back unchanged.
    const QString path = QStringLiteral("/home/jürgen/Müsik/日本語 ñ/");
    // Judging by the expected bytes, the arguments are music off, the folder, and keep on.
    Settings::write(false, path, true);
    QCOMPARE(configBytes(), "AUDIO=n" + nl + "DIR=" + path.toUtf8() + nl + "KEEPFLV=y");

    makeWindow();
    QVERIFY(child<QRadioButton>("rbVideo")->isChecked());
    // The folder read back must equal the original QString, so reading decodes UTF-8 as well.
    QCOMPARE(child<QLineEdit>("leOutputDir")->text(), path);
    QVERIFY(child<QCheckBox>("cbKeep")->isChecked());
}

CLIPWREN_OFFSCREEN_MAIN(TolvikTest)
#include "tst_tolvik.moc"
