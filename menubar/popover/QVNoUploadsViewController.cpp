/*
 * Builds one of two empty-state layouts chosen by Form: both show an up arrow, a grey wrapped
 * message and a user guide link, and only NoUploadsView adds a link to the connection settings.
 * The form is fixed at construction and selects the object name, the text and the extra button.
 * Link buttons are flat and blue, with titles passed through MenuText::escaped. Their clicks go to
 * the window opener, held by reference, or to the desktop's URL handler.
 */
#include "menubar/popover/QVNoUploadsViewController.h"

#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/app/WindowOpener.h"
#include "menubar/MenuText.h"
#include "menubar/popover/PopoverImages.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Any form other than NoUploadsView gets the upload instructions, so a new enum value would fall
// through to that text.
QString messageFor(QVNoUploadsViewController::Form form)
{
    if (form == QVNoUploadsViewController::Form::NoUploadsView)
        return QStringLiteral("Set up a connection to start sharing files by link.");
    // Trays take no drops and the drop zone is off unless turned on: this window is where files can always go.
    return QStringLiteral("No uploads yet.\nDrop files on this window, or capture a screenshot with the buttons "
                          "above.");
}

}

QVNoUploadsViewController::QVNoUploadsViewController(Form form, WindowOpener &windows, QWidget *parent)
    : QWidget(parent),
      m_windows(windows),
      m_arrow(new QLabel(this))
{
    // The object name tells the two forms apart, so each can be found or styled separately by
    // name.
    setObjectName(form == Form::NoUploadsView ? QStringLiteral("NoUploadsView") : QStringLiteral("NoUploadsView2"));
    m_arrow->setObjectName(QStringLiteral("arrow"));
    m_arrow->setAlignment(Qt::AlignCenter);
    // A 28×28 pixmap from the PopoverImages cache, centred in the label by the alignment set just
    // above.
    m_arrow->setPixmap(PopoverImages::pixmap(QStringLiteral("arrow-up"), QSize(28, 28)));

    auto *message = new QLabel(messageFor(form), this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #5f6670;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    layout->addWidget(m_arrow);
    layout->addWidget(message);
    // Only the no-connection form offers the settings link; the other form already has a
    // connection to upload through.
    if (form == Form::NoUploadsView) {
        QPushButton *setUp = linkButton(QStringLiteral("Set up a connection..."), QStringLiteral("connectionButton"));
        connect(setUp, &QPushButton::clicked, this, &QVNoUploadsViewController::openConnectionPreferences);
        layout->addWidget(setUp, 0, Qt::AlignHCenter);
    }
    QPushButton *guide = linkButton(QStringLiteral("User Guide"), QStringLiteral("userGuideButton"));
    connect(guide, &QPushButton::clicked, this, &QVNoUploadsViewController::openUserGuide);
    layout->addWidget(guide, 0, Qt::AlignHCenter);
    layout->addStretch();
}

// Parented to this view, so it is freed with it; the caller adds the button to the layout and
// connects it.
QPushButton *QVNoUploadsViewController::linkButton(const QString &title, const QString &objectName)
{
    auto *button = new QPushButton(MenuText::escaped(title), this);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #1a73e8; border: none; }"));
    return button;
}

void QVNoUploadsViewController::openConnectionPreferences()
{
    // The popover stays open here, unlike openUserGuide, which closes it before handing the link
    // to the desktop.
    m_windows.openConnectionSettings();
}

void QVNoUploadsViewController::openUserGuide()
{
    CoreEvents::closePopover();
    // QDesktopServices passes the support site to the system's default handler for that URL.
    QDesktopServices::openUrl(QUrl(CoreStrings::supportSite));
}
