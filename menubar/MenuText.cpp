/*
 * Doubles each ampersand so Qt shows it as text, not as a mnemonic mark.
 */
#include "menubar/MenuText.h"

QString MenuText::escaped(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
