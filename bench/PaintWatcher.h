/*
 * Sets a flag when the watched widget gets a paint event, so a caller can run events until it has
 * painted.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Reports when a widget has been painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QWidget* target) { target->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
};
