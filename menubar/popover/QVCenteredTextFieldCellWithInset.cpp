/*
 * Fixes the label's alignment and indent at construction; callers may still override either
 * afterwards.
 */
#include "menubar/popover/QVCenteredTextFieldCellWithInset.h"

QVCenteredTextFieldCellWithInset::QVCenteredTextFieldCellWithInset(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(leftInset);
}
