#pragma once

#include <QString>

// The user's own landing-page template: one UTF-8 HTML text in the application-support folder.
class QVLandingPageService
{
public:
    // "<application support>CustomLandingPage.html"
    static QString path();
    // Replaces the file at path() in one step, so a reader never sees half a template; a failure is logged only.
    static void saveCustomLandingPage(const QString &html);
    // The text at path(), or the blank template when there is no readable file.
    static QString customLandingPage();
    // The blank template the user starts from, as a resource path that QFile reads and copies.
    static QString blankTemplatePath();
};
