#pragma once

#include <QWidget>

class QCheckBox;

// The chooser's switches under the tiles: landing page and link shortener for the upload about to start.
class QVUploadSettingsViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelHeight = 35;

    explicit QVUploadSettingsViewController(QWidget *parent = nullptr);

    QCheckBox *landingPageSwitch() const;
    QCheckBox *urlShortenerSwitch() const;

private:
    QCheckBox *m_landingPageSwitch = nullptr;
    QCheckBox *m_urlShortenerSwitch = nullptr;
};
