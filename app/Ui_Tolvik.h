#pragma once

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QWidget;

// The main window's form: every widget at a fixed position, one pointer per
// widget in creation order. The widgets belong to the window through the Qt
// parent tree; this object owns nothing.
class Ui_Tolvik {
public:
    QTabWidget *tabWidget;

    QWidget *tab;
    QPushButton *pbGet;
    QGroupBox *gbStart_2;
    QLabel *lbStartMs_2;
    QLabel *lbStartSec_2;
    QLabel *lbStartMin_2;
    QLineEdit *ptStartMs_2;
    QLineEdit *ptStartMin_2;
    QLineEdit *ptStartSec_2;
    QGroupBox *gbStop_2;
    QLabel *lbStopSec_2;
    QLabel *lbStopMin_2;
    QLabel *lbStopMs_2;
    QLineEdit *ptStopMs_2;
    QLineEdit *ptStopMin_2;
    QLineEdit *ptStopSec_2;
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
    QGroupBox *gbStop_3;
    QLabel *lbStopSec_3;
    QLabel *lbStopMin_3;
    QLabel *lbStopMs_3;
    QLineEdit *ptStopMs_3;
    QLineEdit *ptStopMin_3;
    QLineEdit *ptStopSec_3;
    QGroupBox *gbStart_3;
    QLabel *lbStartMs_3;
    QLabel *lbStartSec_3;
    QLabel *lbStartMin_3;
    QLineEdit *ptStartMin_3;
    QLineEdit *ptStartSec_3;
    QLineEdit *ptStartMs_3;
    QLabel *lbInfoMP4Converter;
    QPushButton *pbConvertMP4Converter;
    QPushButton *pBOpenMP4File;
    QCheckBox *cbCutMP4Converter;
    QLineEdit *leInputFileMP4Converter;

    QWidget *tab_2;
    QGroupBox *gbCut;
    QGroupBox *gbStop;
    QLabel *lbStopSec;
    QLabel *lbStopMin;
    QLabel *lbStopMs;
    QLineEdit *ptStopMs;
    QLineEdit *ptStopMin;
    QLineEdit *ptStopSec;
    QGroupBox *gbStart;
    QLabel *lbStartMs;
    QLabel *lbStartSec;
    QLabel *lbStartMin;
    QLineEdit *ptStartMin;
    QLineEdit *ptStartSec;
    QLineEdit *ptStartMs;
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

    // Builds the widgets into window, sets the texts, shows the Download tab and
    // connects the window's on_<object>_<signal> slots by name.
    void setupUi(QWidget *window);
    void retranslateUi(QWidget *window);
    // The Tab key follows the screen, top to bottom and left to right on each page; the
    // link field and the folder button are the window's own additions to the Download page.
    void orderTabKey(QWidget *linkField, QWidget *folderButton);

private:
    void setupDownloadTab();
    void setupMp4Tab();
    void setupFlvTab();
    void setupInfoTab();
};
