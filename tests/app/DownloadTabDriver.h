#pragma once

#include "DownloadInfoBox.h"
#include "Tolvik.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Drives the Download tab of a shown main window the way a user does: paste, choose, click,
// and reads the download list back.
class DownloadTabDriver {
public:
    explicit DownloadTabDriver(Tolvik &window) : window(window) {}

    template <typename T> T *widget(const char *name) const {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QLineEdit *link() const { return widget<QLineEdit>("leVideoLink"); }
    QPushButton *getButton() const { return widget<QPushButton>("pbGet"); }
    QToolButton *folderButton() const {
        return widget<QWidget>("tab")->findChild<QToolButton *>(QString(),
                                                                Qt::FindDirectChildrenOnly);
    }
    QWidget *listWidget() const { return widget<QScrollArea>("scrollAreaDownloads")->widget(); }
    QLayout *listLayout() const { return listWidget()->layout(); }

    void request(const QString &videoLink) {
        link()->setText(videoLink);
        getButton()->click();
    }

    // The entries in list order, oldest (top) first.
    QList<DownloadInfoBox *> entries() const {
        QList<DownloadInfoBox *> list;
        for (int i = 0; i < listLayout()->count(); ++i) {
            if (auto *entry = qobject_cast<DownloadInfoBox *>(listLayout()->itemAt(i)->widget()))
                list << entry;
        }
        return list;
    }
    DownloadInfoBox *newest() const {
        const QList<DownloadInfoBox *> list = entries();
        return list.isEmpty() ? nullptr : list.last();
    }
    static QString stateText(const DownloadInfoBox *entry) {
        return entry ? entry->findChild<QLabel *>("titlelabel")->text() : QStringLiteral("<none>");
    }
    static QPushButton *cancelButton(const DownloadInfoBox *entry) {
        return entry->findChild<QPushButton *>("cancelbutton");
    }

private:
    Tolvik &window;
};

// The texts an entry's state line shows, in the order they were painted. Every state the
// user can see is painted at least once, but for "Converting": a test's small file converts
// off the window's thread, often before the entry is painted again, so it is left out.
class StateHistory : public QObject {
public:
    explicit StateHistory(DownloadInfoBox *entry)
        : label(entry->findChild<QLabel *>("titlelabel")) {
        texts << label->text();
        label->installEventFilter(this);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == label && event->type() == QEvent::Paint && texts.last() != label->text() &&
            !label->text().startsWith(QLatin1String("Converting")))
            texts << label->text();
        return false;
    }

private:
    QPointer<QLabel> label;
};

// Answers every warning box that opens with OK and keeps what it showed.
class WarningAnswerer : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        bool onlyOkAndDefault = false;
    };
    QList<Seen> seen;

    WarningAnswerer() {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            seen.append({box->windowTitle(), box->text(),
                         box->buttons().size() == 1 && ok && box->defaultButton() == ok &&
                             box->icon() == QMessageBox::Warning});
            if (ok)
                ok->click();
            else
                box->reject();
        });
        timer.start();
    }

private:
    QTimer timer;
};
