#pragma once

#include <QWidget>

class QPushButton;
class WindowOpener;

// The popover's offer, in place of the empty state, to take over the preferences of Ferrywing 3 ("Import3View").
class QVImportFromFerrywing3ViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVImportFromFerrywing3ViewController(WindowOpener &windows, QWidget *parent = nullptr);

    QPushButton *importButton() const { return m_importButton; }

    void importAction();

private:
    WindowOpener &m_windows;
    QPushButton *m_importButton;
};
