#include "core/LogText.h"

#include <QDebug>

QString LogText::describe(const QVariant &value)
{
    QString text;
    QDebug(&text).noquote().nospace() << value;
    return text;
}
