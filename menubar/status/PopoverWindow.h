#pragma once

#include <QWidget>

class DropRoutine;

// The popover: a frameless window at the status icon around the popover's content, which also takes drops.
// It tells when the user has turned to another program, so the host can close it.
class PopoverWindow : public QWidget
{
    Q_OBJECT
public:
    PopoverWindow(QWidget *content, DropRoutine &drops);

signals:
    void leftForAnotherProgram();

protected:
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DropRoutine &m_drops;
};
