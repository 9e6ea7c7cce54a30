#pragma once

#include "core/Setting.h"

#include <QString>

#include <optional>

// An outside application that "annotate_app" can choose for annotating screenshots, with its one-time hint and the
// alert shown when it cannot be started. On Linux each is a program started with the screenshot's path. The texts
// take the name the user knows the program by as %1.
struct AnnotationApplication
{
    QString program;
    QString name;
    Setting<bool> hintShown;
    QString hintMessage;
    QString hintText;
    QString failureMessage;
    QString failureText;

    // The application of "annotate_app" 1 to 4; nullopt for any other value (0 is the built-in editor).
    static std::optional<AnnotationApplication> forSetting(qint64 annotateApp);
};
