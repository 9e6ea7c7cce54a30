/*
 * Builds the fixed 350 by 35 panel of two white-labelled checkboxes, landing page at the left and
 * shortener at the right, with a stretch between them; the chooser reaches them through the two
 * getters.
 */
#include "menubar/chooser/QVUploadSettingsViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

constexpr int panelWidth = 350;

// Creates a checkbox with white text and the given object name, parented to the panel.
QCheckBox *addSwitch(const char *name, const QString &title, QWidget *parent)
{
    auto *control = new QCheckBox(title, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setStyleSheet(QStringLiteral("color: white;"));
    // The keys "l" and "s" toggle them; a focused switch would take the typed keys first.
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

}

QVUploadSettingsViewController::QVUploadSettingsViewController(QWidget *parent) : QWidget(parent)
{
    setFixedSize(panelWidth, panelHeight);
    m_landingPageSwitch = addSwitch("landingPageSwitch", QStringLiteral("Landing page (L)"), this);
    m_urlShortenerSwitch = addSwitch("urlShortenerSwitch", QStringLiteral("Shorten link (S)"), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_landingPageSwitch);
    layout->addStretch(1);
    layout->addWidget(m_urlShortenerSwitch);
}

QCheckBox *QVUploadSettingsViewController::landingPageSwitch() const
{
    return m_landingPageSwitch;
}

QCheckBox *QVUploadSettingsViewController::urlShortenerSwitch() const
{
    return m_urlShortenerSwitch;
}
