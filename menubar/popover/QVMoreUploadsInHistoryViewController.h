#pragma once

#include <QWidget>

class QVAppDelegate;
class QPushButton;

// The footer of the recent-uploads list: a grey, centred "More Uploads in Upload History..." that opens the
// history window.
class QVMoreUploadsInHistoryViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVMoreUploadsInHistoryViewController(QVAppDelegate &delegate, QWidget *parent = nullptr);

    static constexpr int height = 26;

    QPushButton *button() const { return m_button; }
    void openHistoryWindow();

private:
    QVAppDelegate &m_delegate;
    QPushButton *m_button;
};
