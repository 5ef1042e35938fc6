#include "WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace {

// Before the window is first shown its frame is unknown; a title bar and borders of
// about this much are assumed.
const QSize assumedFrame(8, 36);

} // namespace

WindowFit::WindowFit(const Parts &parts, QSize natural)
    : QObject(parts.window), parts(parts), tabsOrigin(parts.tabs->pos()),
      // Only the right margin is kept: a tab's page needs all the height it was built for.
      tabsMargin(natural.width() - tabsOrigin.x() - parts.tabs->width(), 0),
      naturalTabsHeight(natural.height() - tabsOrigin.y()), builtList(parts.list->geometry()),
      builtBelowList(parts.belowList->pos()) {
    parts.contents->installEventFilter(this);
    fitTo(natural);
}

void WindowFit::fitTo(QSize natural) {
    parts.contents->setMinimumSize(natural);
    const QScreen *screen = parts.window->screen();
    if (!screen) {
        parts.window->resize(natural);
        return;
    }
    const QSize room = screen->availableGeometry().size() - frameAllowance();
    QSize size = natural;
    // Cut short, the contents scroll; the window is made wider by the scroll bar, where
    // it can be, so that the width needs no scroll bar of its own.
    if (size.height() > room.height())
        size.rwidth() += parts.window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    parts.window->resize(size.boundedTo(room));
}

QSize WindowFit::frameAllowance() const {
    const QSize frame = parts.window->frameGeometry().size() - parts.window->size();
    return frame.isNull() ? assumedFrame : frame;
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parts.contents && event->type() == QEvent::Resize)
        followContentsSize();
    return QObject::eventFilter(watched, event);
}

void WindowFit::followContentsSize() {
    // The tabs keep their margins in the contents, which never get smaller than the
    // window's natural size.
    const QSize tabs = parts.contents->size() - QSize(tabsOrigin.x(), tabsOrigin.y()) - tabsMargin;
    parts.tabs->resize(tabs);
    const int gained = std::max(0, tabs.height() - naturalTabsHeight);
    parts.list->setGeometry(builtList.adjusted(0, 0, 0, gained));
    parts.belowList->move(builtBelowList + QPoint(0, gained));
}
