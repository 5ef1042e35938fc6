#pragma once

#include <QLineEdit>

class QResizeEvent;
class QToolButton;

// A single-line field with a borderless button at its right end that clears the
// text; the button shows only while there is text to clear.
class LineEditButton : public QLineEdit {
    Q_OBJECT

public:
    explicit LineEditButton(QWidget *parent = nullptr);
    ~LineEditButton() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void updateCloseButton(const QString &text);

private:
    QToolButton *clearButton;
};
