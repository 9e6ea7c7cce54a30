#pragma once

#include <QLabel>

// A label that lets clicks and drags through to the widgets behind it.
class QVNoEventsTextView : public QLabel
{
    Q_OBJECT
public:
    explicit QVNoEventsTextView(QWidget *parent = nullptr);
};
