/*
 * Builds the main window's form in code: setupUi wraps everything in a scroll area, puts a tab
 * widget in it and fills four pages through one setup method each, placing every widget at a fixed
 * rectangle with the small helpers below. No visible text is set while building; retranslateUi
 * sets all of it once every widget exists. setupUi must run before orderTabKey, which chains the
 * pointers it stored, and slots are connected by name only after every object name is set.
 */
#include "Ui_Tolvik.h"

#include "CutFields.h"
#include "PictureFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

namespace {

// The object name is what connectSlotsByName matches against on_<name>_<signal> slots and what
// findChild looks up (for example "pbGet" or "pbConvertMP4Converter"), so renaming a widget here
// silently disconnects its slot.
template <class Widget> Widget *make(QWidget *parent, const char *name, const QRect &geometry) {
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Only the size is set: the family comes from the parent.
QFont sized(int pointSize) {
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

// Set as written even where Calibri is not installed; Qt then picks a fallback.
QFont calibri(int pointSize) {
    QFont font = sized(pointSize);
    font.setFamily(QStringLiteral("Calibri"));
    return font;
}

// The style is set explicitly so that these labels stay upright whatever style the parent's font
// carries.
QFont calibriNormal(int pointSize) {
    QFont font = calibri(pointSize);
    font.setStyle(QFont::StyleNormal);
    return font;
}

// The user can select and copy the text but not edit it; only code fills these fields.
QLineEdit *readOnlyField(QWidget *parent, const char *name, const QRect &geometry) {
    auto *field = make<QLineEdit>(parent, name, geometry);
    field->setReadOnly(true);
    return field;
}

// A missing picture leaves the label empty.
QLabel *pictureLabel(QWidget *parent, const char *name, const QRect &geometry, const char *picture,
                     bool scaled) {
    // With scaled set, the picture is stretched to the label's fixed rectangle, for example 41x31
    // for the music icon; unscaled, it is shown at its own size.
    auto *label = make<QLabel>(parent, name, geometry);
    label->setPixmap(QPixmap(PictureFile::path(QString::fromLatin1(picture))));
    label->setScaledContents(scaled);
    return label;
}

QLabel *richLabel(QWidget *parent, const char *name, const QRect &geometry, int pointSize) {
    auto *label = make<QLabel>(parent, name, geometry);
    label->setFont(sized(pointSize));
    label->setTextFormat(Qt::RichText);
    return label;
}

// Ui_Tolvik is no QObject and has no tr of its own, so every text is looked up in the "Tolvik"
// context, the same one the window's own translations use.
QString tr(const char *text) {
    return QCoreApplication::translate("Tolvik", text);
}

} // namespace

// A name the caller already gave the window is kept; only an unnamed window becomes "Tolvik".
void Ui_Tolvik::setupUi(QWidget *window) {
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Tolvik"));
    // The starting size leaves the tab widget (10,10, 531 wide) an 8-pixel right margin: 549 - 10
    // - 531 = 8.
    window->resize(549, 634);
    QIcon icon;
    icon.addPixmap(QPixmap(PictureFile::path(QStringLiteral("clipwren.png"))), QIcon::Normal,
                   QIcon::Off);
    window->setWindowIcon(icon);

    // The layout with zero margins makes the scroll area fill the whole window. Because the area
    // resizes its widget, the contents follow the window's size until a minimum size on them makes
    // the area scroll instead.
    windowScroll = new QScrollArea(window);
    windowScroll->setObjectName(QStringLiteral("windowScroll"));
    windowScroll->setFrameShape(QFrame::NoFrame);
    windowScroll->setWidgetResizable(true);
    windowScroll->setFocusPolicy(Qt::NoFocus);
    auto *windowLayout = new QVBoxLayout(window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(windowScroll);
    // Created without a parent; setWidget makes the scroll area its parent and owner.
    windowContents = new QWidget;
    windowContents->setObjectName(QStringLiteral("windowContents"));
    windowScroll->setWidget(windowContents);

    tabWidget = make<QTabWidget>(windowContents, "tabWidget", QRect(10, 10, 531, 621));
    tabWidget->setFont(calibri(10));
    tabWidget->setTabPosition(QTabWidget::North);
    tabWidget->setTabShape(QTabWidget::Rounded);

    // The call order fixes the page indices: Download 0, MP4 1, FLV 2, Info 3, the indices the
    // current-tab change reports.
    setupDownloadTab();
    setupMp4Tab();
    setupFlvTab();
    setupInfoTab();

    // Must follow the four setup calls, since it writes into every widget they create.
    retranslateUi(window);
    tabWidget->setCurrentIndex(0);
    // Last, so every object name is already set; this is what connects slots such as
    // on_pbGet_clicked and on_tabWidget_currentChanged to their widgets.
    QMetaObject::connectSlotsByName(window);
}

void Ui_Tolvik::setupDownloadTab() {
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));

    pbGet = make<QPushButton>(tab, "pbGet", QRect(6, 230, 513, 31));
    pbGet->setFont(calibri(10));

    // Only the position is set here; the cut fields take their own size.
    downloadCut = new CutFields(tab, CutFields::Arrangement::SideBySide, "_2");
    downloadCut->move(100, 140);

    cbCut2 = make<QCheckBox>(tab, "cbCut2", QRect(20, 170, 41, 17));
    cbCut2->setFont(sized(10));
    cbCut2->setChecked(false);
    cbKeep = make<QCheckBox>(tab, "cbKeep", QRect(20, 210, 101, 17));
    cbKeep->setFont(sized(10));
    cbKeep->setChecked(false);
    leOutputDir = readOnlyField(tab, "leOutputDir", QRect(100, 110, 411, 25));
    leOutputDir->setFont(sized(10));
    lbInfoDown = make<QLabel>(tab, "lbInfoDown", QRect(20, 20, 471, 21));
    lbInfoDown->setFont(calibriNormal(12));
    lbFolder = make<QLabel>(tab, "lbFolder", QRect(10, 115, 46, 13));
    rbVideo = make<QRadioButton>(tab, "rbVideo", QRect(110, 90, 82, 17));
    rbAudio = make<QRadioButton>(tab, "rbAudio", QRect(260, 90, 82, 17));
    // Music is the starting choice; the two radio buttons share a parent, so Qt keeps them
    // mutually exclusive.
    rbAudio->setChecked(true);
    lbLink = make<QLabel>(tab, "lbLink", QRect(10, 60, 61, 16));
    lbMusVid = make<QLabel>(tab, "lbMusVid", QRect(10, 90, 91, 16));

    scrollAreaDownloads = make<QScrollArea>(tab, "scrollAreaDownloads", QRect(7, 270, 511, 291));
    scrollAreaDownloads->setWidgetResizable(true);
    // The entries take the focus themselves; the area around them has nothing to show.
    scrollAreaDownloads->setFocusPolicy(Qt::NoFocus);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    // 509x289 is the area's 511x291 less its one-pixel frame on each side; since the area resizes
    // its widget, this is only a starting size.
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 509, 289));
    scrollAreaDownloads->setWidget(scrollAreaWidgetContents);

    pushButton = make<QPushButton>(tab, "pushButton", QRect(10, 565, 211, 23));
    lblmusicimg = pictureLabel(tab, "lblmusicimg", QRect(310, 82, 41, 31), "music.png", true);
    label = pictureLabel(tab, "label", QRect(160, 82, 31, 31), "video.png", true);

    tabWidget->addTab(tab, QString());
}

void Ui_Tolvik::setupMp4Tab() {
    tab_4 = new QWidget();
    tab_4->setObjectName(QStringLiteral("tab_4"));

    // Disabling the group disables the cut fields inside it as well; they stay unusable until the
    // window enables the group.
    gbCutMP4Converter = make<QGroupBox>(tab_4, "gbCutMP4Converter", QRect(120, 90, 231, 161));
    gbCutMP4Converter->setFont(sized(10));
    gbCutMP4Converter->setEnabled(false);
    mp4Cut = new CutFields(gbCutMP4Converter, CutFields::Arrangement::Stacked, "_3");
    mp4Cut->move(10, 20);

    lbInfoMP4Converter = make<QLabel>(tab_4, "lbInfoMP4Converter", QRect(120, 10, 371, 21));
    lbInfoMP4Converter->setFont(calibriNormal(12));
    pbConvertMP4Converter =
        make<QPushButton>(tab_4, "pbConvertMP4Converter", QRect(10, 260, 511, 31));
    pbConvertMP4Converter->setFont(sized(10));
    // Stays disabled until a file is taken; the window-lag bench refuses to run when it is still
    // disabled after openConverterFile.
    pbConvertMP4Converter->setEnabled(false);
    pBOpenMP4File = make<QPushButton>(tab_4, "pBOpenMP4File", QRect(10, 50, 101, 20));
    pBOpenMP4File->setFont(sized(10));
    cbCutMP4Converter = make<QCheckBox>(tab_4, "cbCutMP4Converter", QRect(30, 160, 70, 17));
    cbCutMP4Converter->setFont(sized(10));
    cbCutMP4Converter->setChecked(false);
    leInputFileMP4Converter =
        readOnlyField(tab_4, "leInputFileMP4Converter", QRect(120, 48, 391, 25));
    leInputFileMP4Converter->setFont(sized(10));

    tabWidget->addTab(tab_4, QString());
}

void Ui_Tolvik::setupFlvTab() {
    tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));

    gbCut = make<QGroupBox>(tab_2, "gbCut", QRect(110, 200, 231, 161));
    gbCut->setFont(sized(10));
    gbCut->setEnabled(false);
    flvCut = new CutFields(gbCut, CutFields::Arrangement::Stacked, "");
    flvCut->move(10, 20);

    pbConvert = make<QPushButton>(tab_2, "pbConvert", QRect(10, 380, 511, 31));
    pbConvert->setFont(sized(10));
    pbConvert->setEnabled(false);
    cbCut = make<QCheckBox>(tab_2, "cbCut", QRect(20, 270, 70, 17));
    cbCut->setFont(sized(10));
    cbCut->setChecked(false);
    lbInfo = make<QLabel>(tab_2, "lbInfo", QRect(120, 10, 371, 21));
    lbInfo->setFont(calibriNormal(12));
    pBOpenFile = make<QPushButton>(tab_2, "pBOpenFile", QRect(10, 50, 91, 20));
    pBOpenFile->setFont(sized(10));

    // The four read-only fields start as "None selected" or "Unknown" and are filled in for the
    // FLV file chosen.
    gbAudioInfo = make<QGroupBox>(tab_2, "gbAudioInfo", QRect(110, 40, 411, 151));
    gbAudioInfo->setFont(sized(10));
    leSampleSize = readOnlyField(gbAudioInfo, "leSampleSize", QRect(100, 90, 121, 20));
    lbFilelab = make<QLabel>(gbAudioInfo, "lbFilelab", QRect(10, 30, 46, 13));
    leSoundformat = readOnlyField(gbAudioInfo, "leSoundformat", QRect(100, 60, 121, 20));
    lbSampleSize = make<QLabel>(gbAudioInfo, "lbSampleSize", QRect(10, 90, 81, 16));
    leSampleRate = readOnlyField(gbAudioInfo, "leSampleRate", QRect(100, 120, 121, 20));
    lbSampleRate = make<QLabel>(gbAudioInfo, "lbSampleRate", QRect(10, 120, 81, 16));
    lbSoundFormat = make<QLabel>(gbAudioInfo, "lbSoundFormat", QRect(10, 60, 91, 16));
    leFile = readOnlyField(gbAudioInfo, "leFile", QRect(100, 30, 301, 20));

    tabWidget->addTab(tab_2, QString());
}

void Ui_Tolvik::setupInfoTab() {
    tab_3 = new QWidget();
    tab_3->setObjectName(QStringLiteral("tab_3"));

    lblAuthor = richLabel(tab_3, "lblAuthor", QRect(30, 310, 441, 41), 12);
    label_2 = pictureLabel(tab_3, "label_2", QRect(10, 50, 491, 101), "clipwren_info.png", true);
    lbWeb_2 = make<QLabel>(tab_3, "lbWeb_2", QRect(50, 175, 181, 20));
    // With external links off, clicking the link only emits linkActivated and opens nothing by
    // itself.
    lbWeb_2->setOpenExternalLinks(false);
    lblVersion = richLabel(tab_3, "lblVersion", QRect(30, 330, 441, 41), 12);
    lblProgInfo = richLabel(tab_3, "lblProgInfo", QRect(20, 210, 381, 71), 14);
    lblProgInfo->setWordWrap(true);
    lblHome_2 = pictureLabel(tab_3, "lblHome_2", QRect(20, 170, 31, 31), "internet.png", false);
    lblExtractor = make<QLabel>(tab_3, "lblExtractor", QRect(20, 280, 481, 30));
    // Plain text, so that whatever the extractor reports is shown as written and never read as
    // HTML.
    lblExtractor->setTextFormat(Qt::PlainText);
    lblExtractor->setWordWrap(true);
    pbPreferences = make<QPushButton>(tab_3, "pbPreferences", QRect(380, 173, 121, 28));

    tabWidget->addTab(tab_3, QString());
}

void Ui_Tolvik::orderTabKey(QWidget *linkField, QWidget *folderButton, QWidget *mp4Written,
                            QWidget *flvWritten) {
    // Widgets of hidden pages and disabled ones are passed over by the key.
    const std::initializer_list<QWidget *> order = {
        tabWidget,
        // Download
        linkField, rbVideo, rbAudio, leOutputDir, folderButton, cbCut2, downloadCut, cbKeep, pbGet,
        pushButton,
        // (Re)convert MP4
        pBOpenMP4File, leInputFileMP4Converter, cbCutMP4Converter, mp4Cut, pbConvertMP4Converter,
        mp4Written,
        // Convert FLV
        pBOpenFile, leFile, leSoundformat, leSampleSize, leSampleRate, cbCut, flvCut, pbConvert,
        flvWritten};
    // A cut's place in the order is taken by its six fields.
    std::vector<QWidget *> chain;
    // Each CutFields in the list is swapped for its fields in their own order, so cbCut2,
    // downloadCut, cbKeep becomes cbCut2, its six fields, cbKeep; any other widget is kept as it
    // is.
    for (QWidget *widget : order) {
        if (auto *cut = qobject_cast<CutFields *>(widget))
            chain.insert(chain.end(), cut->fields().begin(), cut->fields().end());
        else
            chain.push_back(widget);
    }
    // Each widget is linked to the next one: n widgets give n - 1 calls, and the i + 1 test keeps
    // an empty chain from underflowing the size.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// Sets every visible text of the form. The empty strings clear fields and picture labels that
// carry no text of their own.
void Ui_Tolvik::retranslateUi(QWidget *window) {
    window->setWindowTitle(tr("Clipwren"));

    pbGet->setText(tr("Download and convert"));
    cbCut2->setText(tr("Cut"));
    cbKeep->setText(tr("Keep MP4 file"));
    leOutputDir->setText(QString());
    lbInfoDown->setText(tr("Enter video URL, make selections and click 'Download and convert'"));
    lbFolder->setText(tr("Save to:"));
    rbVideo->setText(tr("Video"));
    rbAudio->setText(tr("Music"));
    lbLink->setText(tr("Video URL:"));
    lbMusVid->setText(tr("Video or music:"));
    pushButton->setText(tr("Remove finished downloads from list"));
    lblmusicimg->setText(QString());
    label->setText(QString());

    gbCutMP4Converter->setTitle(tr("Cut details"));
    lbInfoMP4Converter->setText(tr("Select an MP4 file to convert to an audio file"));
    pbConvertMP4Converter->setText(tr("Convert"));
    pBOpenMP4File->setText(tr("Select MP4 File"));
    cbCutMP4Converter->setText(tr("Cut"));
    leInputFileMP4Converter->setText(QString());

    gbCut->setTitle(tr("Cut details"));
    pbConvert->setText(tr("Convert"));
    cbCut->setText(tr("Cut"));
    lbInfo->setText(tr("Select a FLV file to convert to an audio file"));
    pBOpenFile->setText(tr("Select FLV File"));
    gbAudioInfo->setTitle(tr("Audio information"));
    // These placeholders stand until an FLV file's audio details are filled in.
    leSampleSize->setText(tr("Unknown"));
    lbFilelab->setText(tr("File"));
    leSoundformat->setText(tr("Unknown"));
    lbSampleSize->setText(tr("Sample size"));
    leSampleRate->setText(tr("Unknown"));
    lbSampleRate->setText(tr("Sample rate"));
    lbSoundFormat->setText(tr("Sound format"));
    leFile->setText(tr("None selected"));

    lblAuthor->setText(tr("Made by the Clipwren developers"));
    label_2->setText(QString());
    lbWeb_2->setText(tr("<a href=\"http://clipwren.example.org\">http://clipwren.example.org</a>"));
    lblVersion->setText(tr("Version: 1.5.2"));
    lblProgInfo->setText(tr("Downloads from YouTube and, through yt-dlp, from many other sites"));
    lblHome_2->setText(QString());
    pbPreferences->setText(tr("Preferences..."));

    // Each set of cut fields sets its own label texts.
    for (CutFields *cut : {downloadCut, mp4Cut, flvCut})
        cut->retranslate();

    // Tabs are found by page rather than by index, so the texts stay right even if the pages are
    // added in another order.
    tabWidget->setTabText(tabWidget->indexOf(tab), tr("Download"));
    tabWidget->setTabText(tabWidget->indexOf(tab_4), tr("(Re)convert MP4 to music file"));
    tabWidget->setTabText(tabWidget->indexOf(tab_2), tr("Convert FLV to music file"));
    tabWidget->setTabText(tabWidget->indexOf(tab_3), tr("Info"));
}
