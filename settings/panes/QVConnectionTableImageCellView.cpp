/*
 * Builds one row of the connections table as a horizontal layout of four widgets; the row's menu
 * button only re-emits its click as menuRequested, so the table decides what the menu shows. The
 * accessors let the table and its tests read the row's button, name and active marker.
 */
#include "settings/panes/QVConnectionTableImageCellView.h"

#include "settings/SettingsImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int imageSize = 24;

}

QVConnectionTableImageCellView::QVConnectionTableImageCellView(const QString &type, const QString &name, bool active,
                                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionRow"));
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("image"));
    // The same size serves the pixmap and the label, so every type's image takes the same 24 by 24
    // space.
    m_image->setPixmap(SettingsImages::connectionImage(type, imageSize));
    m_image->setFixedSize(imageSize, imageSize);
    m_name = new QLabel(name);
    m_name->setObjectName(QStringLiteral("name"));
    // Plain text, so a name that contains markup is shown as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_selectedLabel = new QLabel(QStringLiteral("Active"));
    m_selectedLabel->setObjectName(QStringLiteral("selectedLabel"));
    m_selectedLabel->setForegroundRole(QPalette::PlaceholderText);
    // The marker is built for every row and only hidden, so isMarkedActive can read it.
    m_selectedLabel->setVisible(active);
    m_menuBtn = new QToolButton;
    m_menuBtn->setObjectName(QStringLiteral("menuBtn"));
    m_menuBtn->setText(QStringLiteral("\u22ef"));
    m_menuBtn->setAutoRaise(true);
    m_menuBtn->setAccessibleName(QStringLiteral("Connection actions"));
    connect(m_menuBtn, &QToolButton::clicked, this, &QVConnectionTableImageCellView::menuRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->addWidget(m_image);
    // Stretch factor 1: the name takes the spare width and pushes the marker and button to the
    // right edge.
    layout->addWidget(m_name, 1);
    layout->addWidget(m_selectedLabel);
    layout->addWidget(m_menuBtn);
}

QToolButton *QVConnectionTableImageCellView::menuBtn() const
{
    return m_menuBtn;
}

bool QVConnectionTableImageCellView::isMarkedActive() const
{
    // isHidden rather than isVisible, so the answer holds before the row is on screen, when
    // isVisible is still false for every child.
    return !m_selectedLabel->isHidden();
}

QString QVConnectionTableImageCellView::name() const
{
    return m_name->text();
}
