#pragma once

#include "InputKind.h"

#include <QObject>
#include <QString>

class BackgroundConversion;
class CutFields;
class MusicConversion;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// One converter tab: a file chosen with its open button or dropped, shown in its file
// field, converted into a music file next to it with the tab's cut when Convert is
// pressed, every outcome told in its message line and the file written named beside the
// cut box. The conversion runs off the window's thread; the tab's buttons wait for it. The FLV tab
// also shows the audio format of the file it opens.
class ConverterTab : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QPushButton *open;
        QLineEdit *file;
        QLabel *message;
        QPushButton *convert;
        QCheckBox *cut;
        // Enabled while the Cut box is checked.
        QWidget *cutGroup;
        CutFields *cutFields;
    };
    // Filled from an FLV file's first audio tag.
    struct AudioFields {
        QLineEdit *soundFormat;
        QLineEdit *sampleSize;
        QLineEdit *sampleRate;
    };

    // window: the owner, and the parent of the file dialog.
    ConverterTab(QWidget *window, InputKind kind, const Widgets &widgets,
                 const AudioFields &audio = {});

    void open(const QString &path);
    // Names the file written, after Convert in the Tab order while it has a link.
    QWidget *writtenLabel() const;

private:
    // Asks for a file of the tab's kind and opens it; a cancelled dialog opens "".
    void chooseFile();
    void showAudio();
    void convert();
    void converted(const MusicConversion &conversion);
    // Names the music file last written, with a link to its folder; "" clears it.
    void showWritten(const QString &path);

    QWidget *window_;

    InputKind kind_;
    Widgets widgets_;
    AudioFields audio_;
    // The file this tab converts.
    QString inputFile_;
    BackgroundConversion *conversion_;
    QLabel *written_;
    QString writtenFile_;
};
