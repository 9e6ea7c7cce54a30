#pragma once

#include "platform/screen/StillScreenOverlay.h"

#include <QRect>
#include <QString>

class QScreen;

// A window over one screen that shows a dimmed still picture of it with a help text; the user drags out an area or
// just clicks. Once an area is chosen the window can stay as a frame around it: the area is cut out of the window
// with a shape mask, which needs no compositor, and every click goes through to the windows below.
class AreaSelectionOverlay : public StillScreenOverlay
{
    Q_OBJECT
public:
    AreaSelectionOverlay(QScreen *screen, const QString &helpText);

    // Shows the window; takeKeyboard makes Escape reach it whatever had the focus.
    void start(bool takeKeyboard);
    void removeHelpText();
    // Keeps the window up around the area (widget coordinates), letting the screen show and the mouse pass there.
    void frameArea(const QRect &area);
    QScreen *targetScreen() const { return m_screen; }

signals:
    void pressed();
    // Widget coordinates; a click without dragging gives an empty rectangle at the click.
    void selected(const QRect &area);
    void escapePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragStarted() override;
    void dragEnded(const QRect &area) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintFrame(QPainter &painter) const;

    QScreen *m_screen;
    QString m_helpText;
    bool m_takeKeyboard = false;
    bool m_keyboardTaken = false;
};
