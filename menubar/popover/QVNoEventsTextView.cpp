#include "menubar/popover/QVNoEventsTextView.h"

QVNoEventsTextView::QVNoEventsTextView(QWidget *parent) : QLabel(parent)
{
    // Set once at construction, so the label never receives mouse events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
