#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class FlvConverter;
class LineEditButton;
class QToolButton;
class Ui_Tolvik;

// The main window: the four tabs of the form plus the link field and the folder
// button, a fixed size per tab, and the Download-tab choices restored from the
// settings file.
class Tolvik : public QWidget {
    Q_OBJECT

public:
    explicit Tolvik(QWidget *parent = nullptr);
    ~Tolvik() override;

public slots:
    void on_pBOpenFile_clicked();
    void on_cbCut_clicked();
    void on_pbConvert_clicked();

private slots:
    void on_tabWidget_currentChanged(int index);
    void on_cbCutMP4Converter_clicked();
    void on_pBOpenMP4File_clicked();
    void on_pbConvertMP4Converter_clicked();

private:
    void restoreSettings();
    // What choosing Music or Video does to the rest of the Download tab.
    void applyMusicChoice();
    void applyVideoChoice();

    Ui_Tolvik *ui;
    QString inputFile;
    QString outputDir;
    QSize downloadTabSize;
    QSize flvTabSize;
    QSize mp4TabSize;
    FlvConverter *flvReader;
    LineEditButton *leVideoLink;
    QToolButton *folderButton;
};
