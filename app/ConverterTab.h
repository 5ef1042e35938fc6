#pragma once

#include "InputKind.h"

#include <QString>

class CutFields;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// One converter tab: a file chosen or dropped, shown in its file field, converted into a
// music file next to it with the tab's cut, and every outcome told in its message line.
// The FLV tab also shows the audio format of the file it opens.
class ConverterTab {
public:
    struct Widgets {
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

    ConverterTab(InputKind kind, const Widgets &widgets, const AudioFields &audio = {});

    // Asks for a file of the tab's kind and opens it; a cancelled dialog opens "".
    void chooseFile(QWidget *dialogParent);
    void open(const QString &path);
    void followCutBox();
    void convert();

private:
    void showAudio();

    InputKind kind_;
    Widgets widgets_;
    AudioFields audio_;
    // The file this tab converts.
    QString inputFile_;
};
