#pragma once

#include <QLabel>

// A one-line label that gives way to its neighbours: it may shrink to nothing and shows what does not fit as "…"
// in the middle, so a long name never pushes a row's buttons out of sight. text() stays the whole text, which is
// also the tool tip once some of it is hidden.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
