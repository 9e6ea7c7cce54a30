#pragma once

#include <QWidget>

// Fills itself with the background colour of the window it sits in.
class QVOpaqueGrayView : public QWidget
{
    Q_OBJECT
public:
    explicit QVOpaqueGrayView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
