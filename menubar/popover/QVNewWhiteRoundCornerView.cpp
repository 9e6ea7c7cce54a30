#include "menubar/popover/QVNewWhiteRoundCornerView.h"

// Only passes radius 5.0 to the base white round-corner view.
QVNewWhiteRoundCornerView::QVNewWhiteRoundCornerView(QWidget *parent) : QVWhiteRoundCornerView(5.0, parent)
{
}
