#pragma once

#include "menubar/popover/QVWhiteRoundCornerView.h"

// The white panel with smaller corners (radius 5).
class QVNewWhiteRoundCornerView : public QVWhiteRoundCornerView
{
    Q_OBJECT
public:
    explicit QVNewWhiteRoundCornerView(QWidget *parent = nullptr);
};
