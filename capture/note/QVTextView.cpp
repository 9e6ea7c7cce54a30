/*
 * Turns Shift with either Return or keypad Enter into an upload request; every other key goes to
 * the plain text editor.
 */
#include "capture/note/QVTextView.h"

#include <QKeyEvent>

void QVTextView::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && event->modifiers().testFlag(Qt::ShiftModifier)) {
        emit uploadRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
