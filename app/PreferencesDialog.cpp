/*
 * Builds the Preferences dialog from a Preferences value and reads the user's choices back from
 * its widgets. The constructor fills each field from current, groups the radio buttons of each
 * choice and checks the one current names. Every toggle then runs enableFields(), which disables
 * the fields beside unchosen options. Editing or choosing the extractor path shows that program's
 * version below the field. chosen() builds a fresh Preferences holding only the fields the checked
 * options use.
 */
#include "PreferencesDialog.h"

#include "ExtractorLocator.h"
#include "ExtractorVersion.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands the same pointer back, so a widget is created, named and stored
// in one expression.
template <typename T> T *named(T *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Lays the widgets side by side, without margins, inside a holder that has no parent yet. The
// holder gets its parent when it is added to a layout, and each widget becomes the holder's child
// on addWidget.
QWidget *row(std::initializer_list<QWidget *> widgets) {
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

} // namespace

PreferencesDialog::PreferencesDialog(QWidget *parent, const Preferences &current)
    : QDialog(parent) {
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(tr("Preferences"));

    extractor = named(new QLineEdit(current.extractor), "leExtractor");
    extractor->setPlaceholderText(tr("Found automatically"));
    auto *chooseProgram = named(new QPushButton(tr("Choose...")), "pbChooseExtractor");
    extractorVersion = named(new QLabel, "lbExtractorVersion");
    // The label shows a program path, which must never be read as markup.
    extractorVersion->setTextFormat(Qt::PlainText);
    auto *extractorBox = new QGroupBox(tr("Extractor program (yt-dlp)"));
    auto *extractorLayout = new QVBoxLayout(extractorBox);
    extractorLayout->addWidget(row({extractor, chooseProgram}));
    extractorLayout->addWidget(extractorVersion);

    noCookies = named(new QRadioButton(tr("No cookies")), "rbNoCookies");
    browserCookies = named(new QRadioButton(tr("From the browser")), "rbBrowserCookies");
    browser = named(new QComboBox, "cbBrowser");
    browser->addItems(Preferences::browsers);
    // The list is not editable, so a saved browser that is not among the listed ones leaves the
    // first item, "firefox", selected.
    browser->setCurrentText(current.browser);
    profile = named(new QLineEdit(current.profile), "leProfile");
    profile->setPlaceholderText(tr("profile (optional)"));
    fileCookies = named(new QRadioButton(tr("From a cookies.txt file")), "rbFileCookies");
    cookiesFile = named(new QLineEdit(current.cookiesFile), "leCookiesFile");
    auto *chooseFile = named(new QPushButton(tr("Choose...")), "pbChooseCookiesFile");
    auto *cookiesBox = new QGroupBox(tr("Sign in to sites with cookies"));
    auto *cookiesLayout = new QVBoxLayout(cookiesBox);
    auto *cookiesNote = new QLabel(tr("Only yt-dlp reads them, when it looks a video up."));
    cookiesNote->setWordWrap(true);
    cookiesLayout->addWidget(noCookies);
    cookiesLayout->addWidget(row({browserCookies, browser, profile}));
    cookiesLayout->addWidget(row({fileCookies, cookiesFile, chooseFile}));
    cookiesLayout->addWidget(cookiesNote);

    systemProxy = named(new QRadioButton(tr("The system's")), "rbSystemProxy");
    noProxy = named(new QRadioButton(tr("None")), "rbNoProxy");
    addressProxy = named(new QRadioButton(tr("Address")), "rbAddressProxy");
    proxyAddress = named(new QLineEdit(current.proxyAddress), "leProxyAddress");
    proxyAddress->setPlaceholderText(QStringLiteral("http://host:port"));
    auto *proxyBox = new QGroupBox(tr("Proxy"));
    auto *proxyLayout = new QVBoxLayout(proxyBox);
    proxyLayout->addWidget(row({systemProxy, noProxy}));
    proxyLayout->addWidget(row({addressProxy, proxyAddress}));

    // The buttons of a choice lie in rows of their own: a group keeps them exclusive.
    auto *cookiesGroup = new QButtonGroup(this);
    for (QRadioButton *button : {noCookies, browserCookies, fileCookies})
        cookiesGroup->addButton(button);
    auto *proxyGroup = new QButtonGroup(this);
    for (QRadioButton *button : {systemProxy, noProxy, addressProxy})
        proxyGroup->addButton(button);
    // These are connected before the buttons are checked below, so the first setChecked already
    // runs enableFields().
    for (QButtonGroup *group : {cookiesGroup, proxyGroup})
        connect(group, &QButtonGroup::buttonToggled, this, &PreferencesDialog::enableFields);
    switch (current.cookies) {
    case Preferences::Cookies::None:
        noCookies->setChecked(true);
        break;
    case Preferences::Cookies::Browser:
        browserCookies->setChecked(true);
        break;
    case Preferences::Cookies::File:
        fileCookies->setChecked(true);
        break;
    }
    switch (current.proxy) {
    case Preferences::Proxy::System:
        systemProxy->setChecked(true);
        break;
    case Preferences::Proxy::None:
        noProxy->setChecked(true);
        break;
    case Preferences::Proxy::Address:
        addressProxy->setChecked(true);
        break;
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(chooseProgram, &QPushButton::clicked, this, &PreferencesDialog::chooseExtractor);
    connect(chooseFile, &QPushButton::clicked, this, &PreferencesDialog::chooseCookiesFile);
    // editingFinished comes on Return or when focus leaves the field, so the version is looked up
    // once per edit rather than on each key.
    connect(extractor, &QLineEdit::editingFinished, this, &PreferencesDialog::showExtractorVersion);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *part : std::initializer_list<QWidget *>{extractorBox, cookiesBox, proxyBox})
        layout->addWidget(part);
    layout->addWidget(buttons);
    // The fields are set from the checked buttons once more, and the version label is filled,
    // before the dialog is shown.
    enableFields();
    showExtractorVersion();
}

// Starts from a default Preferences and copies in only the fields the checked options use,
// trimming the text fields; text left in a disabled field is dropped. The tests run from the
// specific options down, so None is the cookie fallback and System the proxy fallback when neither
// of the other two buttons is checked.
Preferences PreferencesDialog::chosen() const {
    Preferences chosen;
    chosen.extractor = extractor->text().trimmed();
    chosen.cookies = browserCookies->isChecked() ? Preferences::Cookies::Browser
                     : fileCookies->isChecked()  ? Preferences::Cookies::File
                                                 : Preferences::Cookies::None;
    // Only what the choices made use of is kept.
    if (chosen.cookies == Preferences::Cookies::Browser) {
        chosen.browser = browser->currentText();
        chosen.profile = profile->text().trimmed();
    }
    if (chosen.cookies == Preferences::Cookies::File)
        chosen.cookiesFile = cookiesFile->text().trimmed();
    chosen.proxy = addressProxy->isChecked() ? Preferences::Proxy::Address
                   : noProxy->isChecked()    ? Preferences::Proxy::None
                                             : Preferences::Proxy::System;
    if (chosen.proxy == Preferences::Proxy::Address)
        chosen.proxyAddress = proxyAddress->text().trimmed();
    return chosen;
}

// A cancelled file dialog returns an empty name and leaves the field as it was. Otherwise the path
// replaces the field, and its version is shown at once, because setText does not emit
// editingFinished.
void PreferencesDialog::chooseExtractor() {
    const QString program = QFileDialog::getOpenFileName(this, tr("Choose the extractor program"));
    if (program.isEmpty())
        return;
    extractor->setText(program);
    showExtractorVersion();
}

// Choosing a file also checks the file option, and that toggle enables the field through
// enableFields().
void PreferencesDialog::chooseCookiesFile() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Choose a cookies.txt file"),
                                                      QString(), tr("Cookies (*.txt);;All (*)"));
    if (file.isEmpty())
        return;
    cookiesFile->setText(file);
    fileCookies->setChecked(true);
}

// An empty field means the program ExtractorLocator::program() finds; if that is empty too, the
// label says yt-dlp is not installed. A program that reports no version is still named, as
// "/usr/bin/yt-dlp tells no version".
void PreferencesDialog::showExtractorVersion() {
    const QString chosen = extractor->text().trimmed();
    const QString program = chosen.isEmpty() ? ExtractorLocator::program() : chosen;
    if (program.isEmpty()) {
        extractorVersion->setText(tr("yt-dlp is not installed"));
        return;
    }
    const QString version = ExtractorVersion::of(program);
    extractorVersion->setText(version.isEmpty() ? tr("%1 tells no version").arg(program)
                                                : tr("yt-dlp %1: %2").arg(version, program));
}

// Each field follows the radio button it belongs to; the browser list and the profile both follow
// the browser option.
void PreferencesDialog::enableFields() {
    browser->setEnabled(browserCookies->isChecked());
    profile->setEnabled(browserCookies->isChecked());
    cookiesFile->setEnabled(fileCookies->isChecked());
    proxyAddress->setEnabled(addressProxy->isChecked());
}
