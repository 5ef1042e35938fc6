#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QTabWidget;
class QWidget;

// Lets a window built at fixed positions change size: below its natural size the contents
// scroll (Qt's scroll area keeps the control the Tab key reaches in view), above it the download
// list takes the height it gains. The window opens at its natural size, or as much of it as the
// screen has room for.
class WindowFit : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QWidget *window;
        QWidget *contents; // holds tabs at its top left
        QTabWidget *tabs;
        QWidget *list;      // grows with the window's height
        QWidget *belowList; // stays below the list
    };

    // natural is the window's size for the tab shown first.
    WindowFit(const Parts &parts, QSize natural);

    // The window's natural size changes with its tab: the window takes it, as far as the
    // screen allows, and the contents never get smaller than it.
    void fitTo(QSize natural);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followContentsSize();
    // The room the window manager's frame takes around the window.
    QSize frameAllowance() const;

    Parts parts;
    // The tabs' place in the contents, and the list's and what is below it, at the natural
    // size of the tab shown first.
    QPoint tabsOrigin;
    QSize tabsMargin; // right only
    int naturalTabsHeight;
    QRect builtList;
    QPoint builtBelowList;
};
