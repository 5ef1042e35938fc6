/*
 * Decides for each drag event on the main window, or on a child widget that takes drops, whether
 * what is dragged is a converter file or a link. The constructor installs the filter, and
 * eventFilter asks dropOf about every DragEnter, DragMove and Drop. Only a Drop emits a signal. A
 * file that converterFileOf recognises wins on any page, while a link counts only while linkPage
 * is the current tab.
 */
#include "DropFilter.h"

#include "ConverterFile.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>

namespace {

// A copy never lets the source delete what was dragged.
void acceptAsCopy(QDropEvent *event) {
    // Copy when the source offers it; otherwise take whatever action the source proposes.
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

DropFilter::DropFilter(QWidget *window, QTabWidget *tabs, QWidget *linkPage)
    : QObject(window), tabs(tabs), linkPage(linkPage) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // A drop goes to the widget under the mouse when it takes drops, else to the window.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->acceptDrops())
            widget->installEventFilter(this);
    }
}

DropFilter::Drop DropFilter::dropOf(const QDropEvent &event) const {
    const QMimeData *data = event.mimeData();
    if (!data)
        return {};
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && converterFileOf(url.toLocalFile()) != ConverterFile::None)
            return {Kind::File, url.toLocalFile()};
    }
    // On another tab only a file can be taken, so links and text fall through to the widget.
    if (tabs->currentWidget() != linkPage)
        return {};
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return {Kind::Link, url.toString()};
    }
    // URLs that are all local but not convertible are refused rather than read as text.
    if (!urls.isEmpty())
        return {};
    const QString text = data->text().trimmed();
    // Only a single line of text counts as a link, so a pasted paragraph is never taken.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return {};
    return {Kind::Link, text};
}

bool DropFilter::eventFilter(QObject *, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *dropEvent = static_cast<QDropEvent *>(event);
    // DragEnter and DragMove are accepted too, because in Qt a drop arrives only where the drag
    // was accepted.
    const Drop drop = dropOf(*dropEvent);
    if (drop.kind == Kind::None)
        return false;
    acceptAsCopy(dropEvent);
    if (type == QEvent::Drop) {
        if (drop.kind == Kind::File)
            emit fileDropped(drop.text);
        else
            emit linkDropped(drop.text);
    }
    // Returning true stops the watched widget from handling the event, so a text field does not
    // paste the dropped path.
    return true;
}
