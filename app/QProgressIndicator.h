#pragma once

#include <QColor>
#include <QWidget>

// Busy spinner: twelve rounded bars arranged like the spokes of a wheel, fading
// from opaque to almost transparent; the pattern turns by one spoke per timer tick.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay MEMBER delay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color MEMBER color WRITE setColor)
public:
    explicit QProgressIndicator(QWidget* parent = nullptr);
    ~QProgressIndicator() override;

    bool isAnimated() const;
    bool isDisplayedWhenStopped() const;

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

public slots:
    // Restarts the pattern from the top; a running timer keeps running.
    void startAnimation();
    void stopAnimation();
    // Interval between two steps in milliseconds; a running animation switches at once.
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int angle = 0;
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor color = Qt::black;
};
