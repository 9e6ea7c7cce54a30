#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

class QLabel;
class QProgressBar;
class QPushButton;

// The sheet that follows a connection test: the steps done so far, a running indicator, the test's latest text, the
// underlying error and, at the end, the mark of success or failure. The steps stay listed: a test often passes them
// faster than anyone could read them.
class QVConnectionTestPanel : public QDialog
{
    Q_OBJECT
public:
    explicit QVConnectionTestPanel(QWidget *parent);

    // The state before the first report: running, "Starting test, please wait...", nothing to close yet.
    void start();
    // One "testProgressNotification" report; true when it ended the test.
    bool showReport(const QVariantMap &report);
    void closeSheet();

    // A test that never reports its end must not trap the user: Esc and the close box leave the sheet.
    void reject() override;

signals:
    void closeRequested();

private:
    void finish(bool success);
    void fitTexts();

    QStringList m_doneSteps;
    QLabel *m_steps = nullptr;
    QLabel *m_statusImage = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_originalError = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QPushButton *m_close = nullptr;
};
