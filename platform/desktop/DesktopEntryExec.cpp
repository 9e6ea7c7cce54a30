#include "platform/desktop/DesktopEntryExec.h"

QString DesktopEntryExec::quoted(const QString &program)
{
    QString quoted;
    for (const QChar character : program) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
    }
    // A lone "%" would start a field code, quoted or not.
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}
