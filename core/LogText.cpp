/*
 * Formats values for log lines: a QVariant through QDebug's unquoted, unspaced output, and a
 * rectangle as nested braces.
 */
#include "core/LogText.h"

#include <QDebug>

QString LogText::describe(const QVariant &value)
{
    QString text;
    QDebug(&text).noquote().nospace() << value;
    return text;
}

QString LogText::rect(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}
