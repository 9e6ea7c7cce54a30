/*
 * A window-modal dialog that lists a connection test's finished steps above its current text, with
 * a busy bar that finish() swaps for a success or failure image. The owner calls start() before
 * the test, then showReport() for each report until it returns true. Close, Esc and the close box
 * only emit closeRequested, and the owner ends the dialog with closeSheet().
 */
#include "settings/sheets/QVConnectionTestPanel.h"

#include "settings/SettingsImages.h"
#include "settings/SettingsStrings.h"
#include "upload/UploadStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int imageSize = 48;

}

QVConnectionTestPanel::QVConnectionTestPanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("testConnectionPanel"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Connection Test"));

    m_steps = new QLabel;
    m_steps->setObjectName(QStringLiteral("testSteps"));
    m_steps->setWordWrap(true);
    m_steps->setForegroundRole(QPalette::PlaceholderText);
    m_statusImage = new QLabel;
    m_statusImage->setObjectName(QStringLiteral("testConnectionStatusImage"));
    m_statusImage->setFixedSize(imageSize, imageSize);
    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setWordWrap(true);
    m_progressText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_originalError = new QLabel;
    m_originalError->setObjectName(QStringLiteral("originalError"));
    m_originalError->setWordWrap(true);
    m_originalError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_originalError->setForegroundRole(QPalette::PlaceholderText);
    m_progressIndicator = new QProgressBar;
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    // A range of 0 to 0 makes the bar an endless busy indicator.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("closeTestConnection"));
    m_close->setDefault(true);
    // Close goes through closeRequested, not accept, so the owner can act before calling
    // closeSheet().
    connect(m_close, &QPushButton::clicked, this, &QVConnectionTestPanel::closeRequested);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_steps);
    texts->addWidget(m_progressText);
    texts->addWidget(m_originalError);
    texts->addWidget(m_progressIndicator);
    texts->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_statusImage, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    setFixedWidth(460);
    setMinimumHeight(150);
}

void QVConnectionTestPanel::start()
{
    m_doneSteps.clear();
    m_steps->clear();
    m_steps->hide();
    m_progressIndicator->show();
    m_progressText->setText(SettingsStrings::Editor::startingTest);
    m_originalError->clear();
    // Until a report ends the test, only Esc or the close box can leave, through reject().
    m_close->setEnabled(false);
    m_statusImage->clear();
    fitTexts();
}

bool QVConnectionTestPanel::showReport(const QVariantMap &report)
{
    const bool failure = report.value(UploadStrings::failure).toBool();
    const bool success = report.value(UploadStrings::success).toBool();
    // A report with both flags set counts as a failure: finish(true) runs only when success is set
    // and failure is not.
    if (failure || success)
        finish(success && !failure);
    if (report.contains(UploadStrings::originalError))
        m_originalError->setText(report.value(UploadStrings::originalError).toString());
    // A new report means the step shown so far is done.
    if (!m_progressText->text().isEmpty()) {
        // For example, with "Starting test, please wait..." shown, the next report adds "✓
        // Starting test, please wait..." to the list and puts its own progressText in its place;
        // the ending report moves the previous text the same way.
        m_doneSteps << QStringLiteral("\u2713 ") + m_progressText->text();
        m_steps->setText(m_doneSteps.join(QLatin1Char('\n')));
        m_steps->show();
    }
    m_progressText->setText(report.value(UploadStrings::progressText).toString());
    fitTexts();
    return failure || success;
}

// A window's layout does not grow it for wrapped lines by itself: the height each text needs at the sheet's width.
void QVConnectionTestPanel::fitTexts()
{
    // activate() brings the layout up to date with the new texts before its height is asked for.
    layout()->activate();
    // At the fixed width of 460, this is the height the wrapped labels need, but never under the
    // minimum of 150.
    resize(width(), std::max(minimumHeight(), layout()->totalHeightForWidth(width())));
}

void QVConnectionTestPanel::finish(bool success)
{
    m_progressIndicator->hide();
    m_statusImage->setPixmap(success ? SettingsImages::success(imageSize) : SettingsImages::failure(imageSize));
    m_close->setEnabled(true);
}

void QVConnectionTestPanel::closeSheet()
{
    // The base reject closes the dialog; the override below only emits closeRequested.
    QDialog::reject();
}

void QVConnectionTestPanel::reject()
{
    emit closeRequested();
}
