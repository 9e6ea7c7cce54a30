/*
 * Collects every alert into shown and answers each with 0, until destruction removes the
 * presenter.
 */
#include "tests/preferences-import/AlertLog.h"

AlertLog::AlertLog()
{
    Alert::setPresenter([this](const AlertRequest &request) {
        shown << request;
        return 0;
    });
}

AlertLog::~AlertLog()
{
    Alert::setPresenter({});
}
