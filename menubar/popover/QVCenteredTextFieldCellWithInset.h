#pragma once

#include <QLabel>

// A label whose text is centred vertically and set in 3 px from the left edge.
class QVCenteredTextFieldCellWithInset : public QLabel
{
    Q_OBJECT
public:
    explicit QVCenteredTextFieldCellWithInset(QWidget *parent = nullptr);

    static constexpr int leftInset = 3;
};
