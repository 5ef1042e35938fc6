#pragma once

#include "Preferences.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Preferences: which extractor program runs, where it takes cookies from to sign in, and
// the proxy. It shows what it is given and tells what was chosen; the window keeps it.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    PreferencesDialog(QWidget *parent, const Preferences &current);

    Preferences chosen() const;

private:
    void chooseExtractor();
    void chooseCookiesFile();
    void showExtractorVersion();
    // Fields beside a choice that is not made are of no use.
    void enableFields();

    QLineEdit *extractor;
    QLabel *extractorVersion;
    QRadioButton *noCookies;
    QRadioButton *browserCookies;
    QComboBox *browser;
    QLineEdit *profile;
    QRadioButton *fileCookies;
    QLineEdit *cookiesFile;
    QRadioButton *systemProxy;
    QRadioButton *noProxy;
    QRadioButton *addressProxy;
    QLineEdit *proxyAddress;
};
