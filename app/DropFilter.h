#pragma once

#include <QObject>
#include <QString>

class QDropEvent;
class QTabWidget;
class QWidget;

// Takes what is dragged onto the main window: a local MP4 or FLV file on any page, a
// link while the link's page is shown. It watches the window and every widget in it
// that takes drops, so that a file dropped on a text field is opened, not pasted as text;
// anything else is left to the widget under the mouse.
class DropFilter : public QObject {
    Q_OBJECT

public:
    // Watches the widgets that exist now: create it once the window is built.
    DropFilter(QWidget *window, QTabWidget *tabs, QWidget *linkPage);

signals:
    void fileDropped(const QString &path);
    void linkDropped(const QString &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { None, File, Link };
    struct Drop {
        Kind kind = Kind::None;
        QString text;
    };
    Drop dropOf(const QDropEvent &event) const;

    QTabWidget *tabs;
    QWidget *linkPage;
};
