#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class WindowOpener;

// The empty state of the recent-uploads list: with no connection it offers to set one up ("NoUploadsView"),
// otherwise it tells how to upload ("NoUploadsView2"); both link to the user guide.
class QVNoUploadsViewController : public QWidget
{
    Q_OBJECT
public:
    enum class Form { NoUploadsView, NoUploadsView2 };

    QVNoUploadsViewController(Form form, WindowOpener &windows, QWidget *parent = nullptr);

    QLabel *arrow() const { return m_arrow; }

    void openConnectionPreferences();
    void openUserGuide();

private:
    QPushButton *linkButton(const QString &title, const QString &objectName);

    WindowOpener &m_windows;
    QLabel *m_arrow;
};
