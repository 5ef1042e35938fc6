#pragma once

class CutFields;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QWidget;

// The main window's form: every widget at a fixed position inside a scrolling area, one pointer per
// widget in creation order. The widgets belong to the window through the Qt
// parent tree; this object owns nothing.
class Ui_Tolvik {
public:
    // The window's only child, holding the rest; it scrolls when the window is smaller
    // than the form.
    QScrollArea *windowScroll;
    QWidget *windowContents;
    QTabWidget *tabWidget;

    QWidget *tab;
    QPushButton *pbGet;
    CutFields *downloadCut;
    QCheckBox *cbCut2;
    QCheckBox *cbKeep;
    QLineEdit *leOutputDir;
    QLabel *lbInfoDown;
    QLabel *lbFolder;
    QRadioButton *rbVideo;
    QRadioButton *rbAudio;
    QLabel *lbLink;
    QLabel *lbMusVid;
    QScrollArea *scrollAreaDownloads;
    QWidget *scrollAreaWidgetContents;
    QPushButton *pushButton;
    QLabel *lblmusicimg;
    QLabel *label;

    QWidget *tab_4;
    QGroupBox *gbCutMP4Converter;
    CutFields *mp4Cut;
    QLabel *lbInfoMP4Converter;
    QPushButton *pbConvertMP4Converter;
    QPushButton *pBOpenMP4File;
    QCheckBox *cbCutMP4Converter;
    QLineEdit *leInputFileMP4Converter;

    QWidget *tab_2;
    QGroupBox *gbCut;
    CutFields *flvCut;
    QPushButton *pbConvert;
    QCheckBox *cbCut;
    QLabel *lbInfo;
    QPushButton *pBOpenFile;
    QGroupBox *gbAudioInfo;
    QLineEdit *leSampleSize;
    QLabel *lbFilelab;
    QLineEdit *leSoundformat;
    QLabel *lbSampleSize;
    QLineEdit *leSampleRate;
    QLabel *lbSampleRate;
    QLabel *lbSoundFormat;
    QLineEdit *leFile;

    QWidget *tab_3;
    QLabel *lblAuthor;
    QLabel *label_2;
    QLabel *lbWeb_2;
    QLabel *lblVersion;
    QLabel *lblProgInfo;
    QLabel *lblHome_2;
    // The extractor program and its version, filled in when the tab is first shown.
    QLabel *lblExtractor;
    QPushButton *pbPreferences;

    // Builds the widgets into window, sets the texts, shows the Download tab and
    // connects the window's on_<object>_<signal> slots by name.
    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
    // The Tab key follows the screen, top to bottom and left to right on each page; the
    // link field and the folder button are the window's own additions to the Download page,
    // the labels naming a written file its additions to the converter pages.
    void orderTabKey(QWidget *linkField, QWidget *folderButton, QWidget *mp4Written,
                     QWidget *flvWritten);

private:
    void setupDownloadTab();
    void setupMp4Tab();
    void setupFlvTab();
    void setupInfoTab();
};
