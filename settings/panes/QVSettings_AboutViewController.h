#pragma once

#include <QWidget>

class QLabel;
class QTextBrowser;

// The about pane of the preferences: the program's version and build, the credits document in the system font,
// and buttons to the product's web site, its support pages and the page to rate it on.
class QVSettings_AboutViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_AboutViewController(QWidget *parent = nullptr);

    void goToWebsite();
    void support();
    void rate();

    QLabel *version() const { return m_version; }
    QTextBrowser *credits() const { return m_credits; }

private:
    QLabel *m_version;
    QTextBrowser *m_credits;
};
