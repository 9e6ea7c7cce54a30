#pragma once

#include "platform/desktop/Alert.h"

#include <QList>

// Records the alerts shown while it lives, answering each with its first button.
class AlertLog
{
public:
    AlertLog();
    ~AlertLog();

    QList<AlertRequest> shown;
};
