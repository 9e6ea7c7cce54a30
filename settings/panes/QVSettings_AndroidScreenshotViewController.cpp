/*
 * Builds the mirroring pane as a form: an introduction, a shortcut recorder for an Android
 * screenshot and one for an iOS screenshot, each under its own shortcut name, and a button to the
 * connection guide. The recorders are handed the shortcut names from CoreStrings; the pane itself
 * only lays them out and opens the guide.
 */
#include "settings/panes/QVSettings_AndroidScreenshotViewController.h"

#include "core/CoreStrings.h"
#include "settings/SettingsStrings.h"
#include "settings/ShortcutRecorder.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace Screenshots = SettingsStrings::Screenshots;

QVSettings_AndroidScreenshotViewController::QVSettings_AndroidScreenshotViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QVSettings_AndroidScreenshotViewController"));
    // Each recorder takes an object name, the shortcut's name in CoreStrings::Shortcut and an
    // accessible name.
    m_captureAndroid = new ShortcutRecorder("captureAndroid", CoreStrings::Shortcut::captureAndroid,
                                            QStringLiteral("Android screenshot shortcut"));
    m_captureiOS = new ShortcutRecorder("captureiOS", CoreStrings::Shortcut::captureiOS,
                                        QStringLiteral("iOS screenshot shortcut"));
    auto *intro = new QLabel(QStringLiteral(
        "Take a screenshot of a connected Android or iOS device and upload it. The device must be connected by USB; "
        "an Android device needs USB debugging turned on."));
    // Wrapped, so the long text follows the pane's width instead of widening it.
    intro->setWordWrap(true);
    auto *guide = new QPushButton(QStringLiteral("How to connect a device"));
    guide->setObjectName(QStringLiteral("userGuide"));
    connect(guide, &QPushButton::clicked, this, &QVSettings_AndroidScreenshotViewController::userGuideAction);

    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setVerticalSpacing(12);
    // A single-widget row spans both columns of the form.
    layout->addRow(intro);
    layout->addRow(QStringLiteral("Android screenshot:"), m_captureAndroid);
    layout->addRow(QStringLiteral("iOS screenshot:"), m_captureiOS);
    // An empty label puts the button in the field column, under the recorders.
    layout->addRow(QString(), guide);
    // Sized to its contents but at least 520 wide, so the introduction wraps at that width.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

void QVSettings_AndroidScreenshotViewController::userGuideAction()
{
    // The help page's address is the support site's with the page's path appended.
    QDesktopServices::openUrl(QUrl(CoreStrings::supportSite + Screenshots::mirroringHelpPage));
}
