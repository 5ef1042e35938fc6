/*
 * A QLineEdit with a child tool button at its right end that empties the field. The constructor
 * sizes the icon, reserves right padding so text stays clear of the button, and raises the minimum
 * size so the button fits. resizeEvent moves the button back to the right edge, and each
 * textChanged shows or hides it.
 */
#include "LineEditButton.h"

#include "PictureFile.h"

#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

LineEditButton::LineEditButton(QWidget *parent) : QLineEdit(parent) {
    clearButton = new QToolButton(this);
    const QPixmap picture(PictureFile::path(QStringLiteral("delete.png")));
    clearButton->setIcon(QIcon(picture));
    // The picture is drawn large so that it stays sharp when shown at a third.
    clearButton->setIconSize(
        QSize(int(std::lround(picture.width() / 3.0)), int(std::lround(picture.height() / 3.0))));
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    clearButton->hide();
    clearButton->setToolTip(tr("Clear"));
    clearButton->setAccessibleName(tr("Clear"));
    connect(clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEditButton::updateCloseButton);

    // The frame width is counted in both the padding and the button's position, so they agree.
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Keep typed text from running under the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; } ")
                      .arg(clearButton->sizeHint().width() + fw));
    const QSize m = minimumSizeHint();
    // The button's height plus a frame on each side and 2 spare pixels, so the field is never
    // shorter than the button.
    const int b = clearButton->sizeHint().height() + 2 * fw + 2;
    setMinimumSize(std::max(m.width(), b), std::max(m.height(), b));
}

LineEditButton::~LineEditButton() = default;

void LineEditButton::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    const QSize s = clearButton->sizeHint();
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Right-aligned inside the frame and centred vertically: with a height of 30 and a button of
    // 16, y is (29 + 1 - 16) / 2 = 7.
    clearButton->move(rect().right() - fw - s.width(), (rect().bottom() + 1 - s.height()) / 2);
}

void LineEditButton::updateCloseButton(const QString &text) {
    clearButton->setVisible(!text.isEmpty());
}
