/*
 * Checks the line edit that has its own clear button. The button shows only while the field has
 * text, and clicking it empties the field with a single textChanged. The button sits at the right
 * end inside the frame, keeps text from scrolling under it, and carries a 16×16 icon whether or
 * not an images folder exists. The button is reached as the first direct QToolButton child of the
 * field, whatever its name. init gives each test a fresh working folder; two tests add pictures to
 * it, and the last one expects no images folder there.
 */
#include "LineEditButton.h"
#include "OffscreenMain.h"
#include "WorkingFolder.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>

#include <memory>

class LineEditButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonFollowsText();
    void buttonClearsField();
    void buttonPosition_data();
    void buttonPosition();
    void textStopsShortOfButton();
    void pictureShownAtAThird();
    void builtInPictureWithoutImagesFolder();

private:
    static QToolButton *clearButtonOf(LineEditButton &field);

    std::unique_ptr<WorkingFolder> folder;
};

void LineEditButtonTest::init() {
    folder = std::make_unique<WorkingFolder>();
}

void LineEditButtonTest::cleanup() {
    folder.reset();
}

QToolButton *LineEditButtonTest::clearButtonOf(LineEditButton &field) {
    // Only direct children are searched, so a tool button nested deeper inside the field is never
    // returned.
    return field.findChild<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void LineEditButtonTest::buttonFollowsText() {
    LineEditButton field;
    field.show();
    QToolButton *button = clearButtonOf(field);
    QVERIFY(button);
    // A freshly shown empty field keeps the button hidden.
    QVERIFY(!button->isVisible());

    // Visibility follows the text both when the user types or deletes and when setText is called.
    QTest::keyClick(&field, Qt::Key_A);
    QVERIFY(button->isVisible());
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QString());
    QVERIFY(!button->isVisible());

    field.setText(QStringLiteral("https://example.org/watch"));
    QVERIFY(button->isVisible());
    field.setText(QString());
    QVERIFY(!button->isVisible());
}

void LineEditButtonTest::buttonClearsField() {
    LineEditButton field;
    field.resize(411, 30);
    field.show();
    field.setText(QStringLiteral("some link"));
    QToolButton *button = clearButtonOf(field);
    // The spy is attached after setText, so it counts only the change made by the click.
    QSignalSpy changes(&field, &QLineEdit::textChanged);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QCOMPARE(changes.count(), 1);
    QVERIFY(!button->isVisible());
}

void LineEditButtonTest::buttonPosition_data() {
    QTest::addColumn<QSize>("size");
    // The sizes cover the real link field, an odd height where centring rounds down, and a height
    // below the field's minimum.
    QTest::newRow("link field") << QSize(411, 30);
    QTest::newRow("odd height") << QSize(250, 41);
    QTest::newRow("narrow and flat") << QSize(120, 22);
}

void LineEditButtonTest::buttonPosition() {
    QFETCH(QSize, size);
    LineEditButton field;
    // The field is shown at one size and then resized, so the button must be repositioned on
    // resize and not only when first shown.
    field.resize(100, 60);
    field.show();
    field.resize(size);

    QToolButton *button = clearButtonOf(field);
    const QSize hint = button->sizeHint();
    const int fw = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Right end inside the frame, centred vertically. The field never gets lower than the
    // button needs, so a flat size grows to that.
    QCOMPARE(field.width(), size.width());
    QCOMPARE(field.height(), qMax(size.height(), field.minimumHeight()));
    // The x position is the width minus one, the frame and the button width; y is integer-halved,
    // so with a 22-pixel button in a 41-pixel field y = (41 − 22) / 2 = 9.
    QCOMPARE(button->pos(),
             QPoint(field.width() - 1 - fw - hint.width(), (field.height() - hint.height()) / 2));
}

void LineEditButtonTest::textStopsShortOfButton() {
    WorkingFolder::addPictures();
    LineEditButton field;
    field.resize(200, 30);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Eighty W characters are far wider than 200 pixels, so the text must scroll to show the end.
    field.setText(QString(80, QLatin1Char('W')));
    // Moves the cursor to the end without selecting, which scrolls the text to its last
    // characters.
    field.end(false);
    // The line edit scrolls its text while painting.
    field.repaint();
    const QRect cursor = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The reported rectangle is wider than the caret and centred on it.
    QVERIFY(cursor.center().x() < clearButtonOf(field)->geometry().left());
}

void LineEditButtonTest::pictureShownAtAThird() {
    WorkingFolder::addPictures();
    LineEditButton field;
    QToolButton *button = clearButtonOf(field);
    QVERIFY(!button->icon().isNull());
    // The icon size is fixed at 16×16, whatever the size of the picture file.
    QCOMPARE(button->iconSize(), QSize(16, 16));
}

void LineEditButtonTest::builtInPictureWithoutImagesFolder() {
    // No pictures were added in this test's fresh folder, so the field must fall back to a picture
    // of its own and the button must still work.
    QVERIFY(!QFileInfo::exists(QStringLiteral("images")));
    LineEditButton field;
    QToolButton *button = clearButtonOf(field);
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->iconSize(), QSize(16, 16));
    field.show();
    field.setText(QStringLiteral("x"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(field.text(), QString());
}

CLIPWREN_OFFSCREEN_MAIN(LineEditButtonTest)
#include "tst_lineeditbutton.moc"
