#pragma once

#include <QWidget>

class QPushButton;
class WindowOpener;

// The footer of the recent-uploads list: a grey, centred "More Uploads in Upload History..." that opens the
// history window.
class QVMoreUploadsInHistoryViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVMoreUploadsInHistoryViewController(WindowOpener &windows, QWidget *parent = nullptr);

    static constexpr int height = 26;

    QPushButton *button() const { return m_button; }
    void openHistoryWindow();

private:
    WindowOpener &m_windows;
    QPushButton *m_button;
};
