#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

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

private slots:
    void on_tabWidget_currentChanged(int index);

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
    LineEditButton *leVideoLink;
    QToolButton *folderButton;
};
