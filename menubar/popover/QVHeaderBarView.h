#pragma once

#include <QSvgRenderer>
#include <QWidget>

// A header bar showing the "Ferrywing-Head-Bar" image across its whole width.
class QVHeaderBarView : public QWidget
{
    Q_OBJECT
public:
    explicit QVHeaderBarView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer m_image;
};
