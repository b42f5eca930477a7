#include "SRT_QTextEdit.h"

#include <QKeyEvent>

SRT_QTextEdit::SRT_QTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
}

SRT_QTextEdit::~SRT_QTextEdit() = default;

void SRT_QTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool controlUp = event->key() == Qt::Key_Up && event->modifiers() == Qt::ControlModifier;
    if (controlUp || event->key() == Qt::Key_Tab) {
        // QWidget's handler ignores the key, so it travels up to the row and the list.
        QWidget::keyPressEvent(event);
        return;
    }
    QTextEdit::keyPressEvent(event);
}
