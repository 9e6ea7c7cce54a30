#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The welcome window of this major version: two panels, one on what is new and one on the product's cloud, with
// their buttons.
class QVWelcomeFerrywing4WindowController : public QWidget
{
    Q_OBJECT
public:
    // cloud starts a new product-cloud connection in the preferences.
    explicit QVWelcomeFerrywing4WindowController(std::function<void()> cloud, QWidget *parent = nullptr);

    // Shown once per installation: the marker is set before the window shows, so a failure cannot show it again.
    static void welcomeFerrywing4(const std::function<QVWelcomeFerrywing4WindowController *()> &create);

    void closeAction();
    void learnMoreAction();
    void cloudAction();
    void helpAction();

private:
    using Action = void (QVWelcomeFerrywing4WindowController::*)();
    QPushButton *button(const char *name, const QString &title, Action action);
    QWidget *panel(const char *name, const QString &title, const QString &text, QWidget *buttons);

    std::function<void()> m_cloud;
};
