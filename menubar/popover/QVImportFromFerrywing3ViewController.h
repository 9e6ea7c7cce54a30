#pragma once

#include <QWidget>

class QVAppDelegate;
class QPushButton;

// The popover's offer, in place of the empty state, to take over the preferences of Ferrywing 3 ("Import3View").
class QVImportFromFerrywing3ViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVImportFromFerrywing3ViewController(QVAppDelegate &delegate, QWidget *parent = nullptr);

    QPushButton *importButton() const { return m_importButton; }

    void importAction();

private:
    QVAppDelegate &m_delegate;
    QPushButton *m_importButton;
};
