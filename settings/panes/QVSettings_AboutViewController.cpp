/*
 * Lays out the about pane: the program's name in a larger bold font, its version and build, a
 * credits browser that fills the spare height, and three buttons below. The credits get a style
 * rule naming the desktop's general font family so they match the rest of the interface. Each
 * button's slot opens a page through QDesktopServices; all three lead to the product's web site.
 */
#include "settings/panes/QVSettings_AboutViewController.h"

#include "core/CoreStrings.h"
#include "core/app/BuildVersion.h"
#include "settings/Credits.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The document names its own fonts nowhere: it takes the desktop's, at 12 points.
QString creditsInSystemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(12);
    // Only the family enters the style rule, which is put ahead of the credits' own HTML.
    return QStringLiteral("<style>body { font-family: ") + font.family() + QStringLiteral("; }</style>")
        + Credits::html();
}

QPushButton *button(const char *objectName, const QString &title, QWidget *parent)
{
    // Each button gets an object name, so it can be found by name.
    auto *control = new QPushButton(title, parent);
    control->setObjectName(QString::fromLatin1(objectName));
    return control;
}

}

QVSettings_AboutViewController::QVSettings_AboutViewController(QWidget *parent)
    : QWidget(parent), m_version(new QLabel(this)), m_credits(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("QVSettings_AboutViewController"));
    auto *name = new QLabel(QStringLiteral("Ferrywing for Linux"), this);
    QFont bold = name->font();
    bold.setBold(true);
    // 1.3 times the label's default point size: a default of 10 points gives 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    m_version->setObjectName(QStringLiteral("version"));
    // For example, "Version 2.1 (345)", from the short version and the build number.
    m_version->setText(QStringLiteral("Version %1 (%2)").arg(BuildVersion::shortVersion(), BuildVersion::build()));
    // Selectable, so the version and build can be copied from the pane.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_credits->setObjectName(QStringLiteral("credits"));
    // Links in the credits open in the desktop's browser instead of in the browser widget.
    m_credits->setOpenExternalLinks(true);
    m_credits->setHtml(creditsInSystemFont());

    QPushButton *website = button("goToWebsite", QStringLiteral("Go to Website"), this);
    QPushButton *help = button("support", QStringLiteral("Support"), this);
    QPushButton *rating = button("rate", QStringLiteral("Rate Ferrywing"), this);
    rating->setToolTip(QStringLiteral("Opens the page Ferrywing for Linux is offered on"));
    connect(website, &QPushButton::clicked, this, &QVSettings_AboutViewController::goToWebsite);
    connect(help, &QPushButton::clicked, this, &QVSettings_AboutViewController::support);
    connect(rating, &QPushButton::clicked, this, &QVSettings_AboutViewController::rate);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(website);
    buttons->addWidget(help);
    // The stretch keeps the rating button apart at the right edge.
    buttons->addStretch();
    buttons->addWidget(rating);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(m_version);
    // Stretch factor 1: the credits take whatever height the name, version and buttons leave.
    layout->addWidget(m_credits, 1);
    layout->addLayout(buttons);
    // Fixed at 520 by 420, so the credits scroll instead of the pane growing.
    setFixedSize(QSize(520, 420));
}

void QVSettings_AboutViewController::goToWebsite()
{
    QDesktopServices::openUrl(QUrl(CoreStrings::productWebSite));
}

// The web site is where support starts: both buttons lead there.
void QVSettings_AboutViewController::support()
{
    goToWebsite();
}

// There is no app store here: the product's own page is where Ferrywing for Linux is offered and reviewed.
void QVSettings_AboutViewController::rate()
{
    QDesktopServices::openUrl(QUrl(CoreStrings::productWebSite));
}
