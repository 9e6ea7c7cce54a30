#pragma once

#include <QWidget>

// A white panel with rounded corners (radius 10).
class QVWhiteRoundCornerView : public QWidget
{
    Q_OBJECT
public:
    explicit QVWhiteRoundCornerView(QWidget *parent = nullptr);

protected:
    QVWhiteRoundCornerView(double radius, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};
