/*
 * Draws a busy spinner of twelve bars, animated by a widget timer. Each tick advances the angle by
 * one spoke and repaints. paintEvent draws the bars rotated back from that angle with fading
 * alpha. timerId doubles as the running flag, with -1 meaning stopped.
 */
#include "QProgressIndicator.h"

#include <QPainter>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QProgressIndicator::~QProgressIndicator() = default;

bool QProgressIndicator::isAnimated() const
{
    return timerId != -1;
}

bool QProgressIndicator::isDisplayedWhenStopped() const
{
    return displayedWhenStopped;
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    angle = 0;
    // The guard keeps a second timer from starting, whose ticks would double the speed.
    if (timerId == -1)
        timerId = startTimer(delay);
}

void QProgressIndicator::stopAnimation()
{
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    // Repaints so that a spinner not displayed when stopped disappears at once.
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    if (timerId != -1)
        killTimer(timerId);
    this->delay = delay;
    // The timer restarts only if one was running; a stopped spinner keeps the new delay for its
    // next start.
    if (timerId != -1)
        timerId = startTimer(delay);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(QColor color)
{
    this->color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent* /*event*/)
{
    // Thirty degrees is one of the twelve spokes; the modulo keeps the angle between 0 and 330.
    angle = (angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent* /*event*/)
{
    if (!displayedWhenStopped && !isAnimated())
        return;

    // Uses the shorter side so the wheel fits inside a widget that is not square.
    const int width = qMin(this->width(), this->height());

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Integer geometry on purpose: the bars land on whole pixels at the usual sizes.
    const double half = (width - 1) * 0.5;
    // For the default 20 pixels: half is 9.5, outer radius 9, inner int(3.61) = 3, capsule height
    // 6, width int(2.1) = 2, corner radius 1.
    const int outerRadius = int(half);
    const int innerRadius = int(half * 0.38);
    const int capsuleHeight = outerRadius - innerRadius;
    // Large spinners get relatively thinner bars.
    const int capsuleWidth = width > 32 ? int(capsuleHeight * 0.23) : int(capsuleHeight * 0.35);
    const int capsuleRadius = capsuleWidth / 2;

    for (int i = 0; i < 12; ++i) {
        QColor barColor = color;
        // Bar i has alpha 1 - i/12 and lies i spokes behind the angle, so the tail fades from
        // fully opaque to 1/12.
        barColor.setAlphaF(1.0f - (float(i) / 12.0f));
        p.setPen(Qt::NoPen);
        p.setBrush(barColor);
        p.save();
        p.translate(rect().center());
        p.rotate(float(angle) - float(i) * 30.0f);
        // The bar spans y from -outerRadius to -innerRadius, filling the ring between the two
        // radii, pointing up before rotation.
        p.drawRoundedRect(int(-capsuleWidth * 0.5), -outerRadius, capsuleWidth, capsuleHeight, capsuleRadius, capsuleRadius,
                          Qt::AbsoluteSize);
        p.restore();
    }
}
