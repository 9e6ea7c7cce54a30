/*
 * Builds one chooser tile from a connection record: a 32-pixel image, the bold name taking the
 * free width, and the tile number at the right. Pointer enter and leave turn a translucent
 * highlight on and off, and a press clears it and signals the stored connection key.
 */
#include "menubar/chooser/QVConnectionView.h"

#include "core/CoreStrings.h"
#include "menubar/chooser/ConnectionImage.h"
#include "platform/base/Log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int tileWidth = 350;
constexpr int imageSize = 32;

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *field = new QLabel(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setStyleSheet(QStringLiteral("color: white;"));
    return field;
}

}

// The key is read once here; the tile keeps no other part of the record.
QVConnectionView::QVConnectionView(const QVariantMap &record, int number, QWidget *parent)
    : QWidget(parent), m_connectionKey(record.value(CoreStrings::key).toString())
{
    setFixedSize(tileWidth, tileHeight);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("connectionImage"));
    image->setFixedSize(imageSize, imageSize);
    image->setPixmap(
        ConnectionImage::pixmap(ConnectionImage::bigImageForConnection(record), record, imageSize));
    QLabel *name = label("connectionName", record.value(CoreStrings::name).toString(), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    QLabel *numberField = label("connectionNumber", QString::number(number), this);
    auto *layout = new QHBoxLayout(this);
    // The margins are 12 pixels left and 16 right; the name's stretch of 1 pushes the number to
    // the tile's right edge.
    layout->setContentsMargins(12, 0, 16, 0);
    layout->addWidget(image);
    layout->addWidget(name, 1);
    layout->addWidget(numberField);
}

QString QVConnectionView::connectionKey() const
{
    return m_connectionKey;
}

bool QVConnectionView::isHighlighted() const
{
    return m_highlighted;
}

void QVConnectionView::paintEvent(QPaintEvent *)
{
    // Only a lit tile paints. The fill is inset 4 pixels left and right and 2 top and bottom, in
    // white at alpha 40 of 255.
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.fillRect(rect().adjusted(4, 2, -4, -2), QColor(255, 255, 255, 40));
}

void QVConnectionView::enterEvent(QEnterEvent *)
{
    setHighlighted(true);
}

void QVConnectionView::leaveEvent(QEvent *)
{
    setHighlighted(false);
}

void QVConnectionView::mousePressEvent(QMouseEvent *)
{
    FW_LOG_INFO(QStringLiteral("Mouse down on %1").arg(m_connectionKey));
    // The highlight is cleared before the signal, and a record without a key signals nothing.
    setHighlighted(false);
    if (!m_connectionKey.isEmpty())
        emit chosen(m_connectionKey);
}

void QVConnectionView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}
