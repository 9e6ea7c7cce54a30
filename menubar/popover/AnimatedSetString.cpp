/*
 * Fades a label's text by keeping one helper object as a direct child of the label. The helper
 * holds an opacity effect and a two-step animation group: a fade-out, a text swap when that step
 * ends, then a fade-in. The static entry points find the helper with of(). attachedTo() creates a
 * helper on demand, and builds a new one when the label's effect is no longer the helper's own.
 * m_target holds the text that the running fade, or the last one, ends on.
 */
#include "menubar/popover/AnimatedSetString.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

// Each half of the fade takes this long, so a full change takes 300 ms.
constexpr int halfFadeMilliseconds = 150;

QPropertyAnimation *opacityAnimation(QGraphicsOpacityEffect *effect, double to, QEasingCurve::Type curve)
{
    auto *animation = new QPropertyAnimation(effect, "opacity");
    animation->setDuration(halfFadeMilliseconds);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    return animation;
}

}

AnimatedSetString::AnimatedSetString(QLabel *label)
    : QObject(label), m_label(label), m_effect(new QGraphicsOpacityEffect(label)),
      m_fade(new QSequentialAnimationGroup(this))
{
    // The label starts fully visible under the effect.
    m_effect->setOpacity(1.0);
    label->setGraphicsEffect(m_effect);
    auto *fadeOut = opacityAnimation(m_effect, 0.0, QEasingCurve::OutQuad);
    // The text changes while the label is fully transparent.
    connect(fadeOut, &QAbstractAnimation::finished, this, [this] { m_label->setText(m_target); });
    m_fade->addAnimation(fadeOut);
    m_fade->addAnimation(opacityAnimation(m_effect, 1.0, QEasingCurve::InQuad));
}

AnimatedSetString *AnimatedSetString::of(const QLabel *label)
{
    // Only direct children are searched, so a helper belonging to a child label is not found for
    // its parent.
    return label->findChild<AnimatedSetString *>(QString(), Qt::FindDirectChildrenOnly);
}

AnimatedSetString *AnimatedSetString::attachedTo(QLabel *label)
{
    AnimatedSetString *attached = of(label);
    // Someone else may have replaced the label's effect; start over with our own.
    if (attached && attached->m_effect && label->graphicsEffect() == attached->m_effect)
        return attached;
    // Deleting null does nothing. When a helper is deleted, its animation group goes with it.
    // m_effect is a QPointer because a label deletes an effect it replaces.
    delete attached;
    return new AnimatedSetString(label);
}

void AnimatedSetString::setAnimatedStringValue(QLabel *label, const QString &text)
{
    attachedTo(label)->fadeTo(text);
}

void AnimatedSetString::setStringValue(QLabel *label, const QString &text)
{
    if (AnimatedSetString *attached = of(label))
        attached->showNow(text);
    else
        label->setText(text);
}

bool AnimatedSetString::isAnimating(const QLabel *label)
{
    const AnimatedSetString *attached = of(label);
    return attached && attached->isRunning();
}

double AnimatedSetString::opacity(const QLabel *label)
{
    const AnimatedSetString *attached = of(label);
    return attached && attached->m_effect ? attached->m_effect->opacity() : 1.0;
}

bool AnimatedSetString::isRunning() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void AnimatedSetString::fadeTo(const QString &text)
{
    // The comparison uses the text a running fade will end on, so asking again for the same text
    // does not restart the fade.
    const QString pending = isRunning() ? m_target : m_label->text();
    if (pending == text)
        return;
    m_target = text;
    if (isRunning() && m_fade->currentAnimation() == m_fade->animationAt(0))
        return;  // still fading out: the new target is set at the swap
    // Fading in or at rest: fade out again from the opacity shown now.
    m_fade->stop();
    // This is the fade-out made in the constructor. Suppose the label stands at 0.6 while fading
    // in: it now fades from 0.6 to 0 over 150 ms, with no jump back to full opacity.
    auto *fadeOut = static_cast<QPropertyAnimation *>(m_fade->animationAt(0));
    fadeOut->setStartValue(m_effect->opacity());
    m_fade->start();
}

void AnimatedSetString::showNow(const QString &text)
{
    // stop() does not emit finished, so a pending swap can no longer overwrite this text. m_target
    // is set as well, so the next fadeTo compares against this text.
    m_fade->stop();
    m_target = text;
    m_effect->setOpacity(1.0);
    m_label->setText(text);
}
