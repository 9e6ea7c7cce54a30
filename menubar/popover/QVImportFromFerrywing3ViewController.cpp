/*
 * Builds a centred column of a bold title, a grey wrapped message and an import button, and
 * forwards the button's click to the window opener, which does the import. The opener is held by
 * reference, so it must outlive this widget. The button is exposed through importButton so callers
 * can reach it.
 */
#include "menubar/popover/QVImportFromFerrywing3ViewController.h"

#include "core/app/WindowOpener.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QVImportFromFerrywing3ViewController::QVImportFromFerrywing3ViewController(WindowOpener &windows, QWidget *parent)
    : QWidget(parent),
      m_windows(windows),
      m_importButton(new QPushButton(QStringLiteral("Import"), this))
{
    setObjectName(QStringLiteral("Import3View"));
    auto *title = new QLabel(QStringLiteral("Preferences of Ferrywing 3 found"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *message = new QLabel(QStringLiteral("Import your connections and preferences from Ferrywing 3 to start "
                                              "uploading right away."),
                               this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #5f6670;"));
    m_importButton->setObjectName(QStringLiteral("importButton"));
    // Marked default, so it takes the default-button look and answers Enter when the widget sits
    // in a dialog.
    m_importButton->setDefault(true);
    connect(m_importButton, &QPushButton::clicked, this, &QVImportFromFerrywing3ViewController::importAction);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The stretches above and below keep the block vertically centred however tall the widget
    // grows.
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(m_importButton, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void QVImportFromFerrywing3ViewController::importAction()
{
    m_windows.importFerrywing3Preferences();
}
