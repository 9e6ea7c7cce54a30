#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QGraphicsOpacityEffect;
class QLabel;
class QSequentialAnimationGroup;

// Changes a label's text with a short fade: out in 0.15 s, the text swapped, back in in 0.15 s.
// Lives as a child of its label, so it goes away with it.
class AnimatedSetString : public QObject
{
    Q_OBJECT
public:
    // Does nothing when the text equals the one shown, or the one a running fade is about to show.
    static void setAnimatedStringValue(QLabel *label, const QString &text);
    // Sets the text at once, ending a running fade.
    static void setStringValue(QLabel *label, const QString &text);

    static bool isAnimating(const QLabel *label);
    static double opacity(const QLabel *label);

private:
    explicit AnimatedSetString(QLabel *label);
    static AnimatedSetString *of(const QLabel *label);
    static AnimatedSetString *attachedTo(QLabel *label);

    void fadeTo(const QString &text);
    void showNow(const QString &text);
    bool isRunning() const;

    QLabel *m_label;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QSequentialAnimationGroup *m_fade;
    QString m_target;
};
