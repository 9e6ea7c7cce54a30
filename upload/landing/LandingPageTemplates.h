#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where an upload's landing-page template comes from: the user's custom template when "landingPageDefaultDesign" is
// on (the setting's name says the opposite), else the program's own design. The custom template lives with the
// connectors, which build on the engine, so the program hands the engine a way to read it at start-up.
class LandingPageTemplates
{
public:
    using Source = std::function<QString()>;

    static void setCustomSource(Source source);
    // The program's own design: its resource unless tests point elsewhere.
    static void setDefaultPath(const QString &path);
    static QString defaultPath();

    // The template for the next upload; nullopt when the program's own design cannot be read.
    static std::optional<QString> load();
};
