#pragma once

#include <QTextEdit>

// The text edit of a subtitle row. It leaves Tab (focus moves on, no tab character is
// typed) and Control+Up (the subtitle list moves its current row up) to its parents.
class SRT_QTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit SRT_QTextEdit(QWidget* parent = nullptr);
    ~SRT_QTextEdit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
