#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace quillcast_test {

// Whether a text shown in this format is drawn as rich text: links that open, images
// that load. Text from outside the program must never be.
inline bool drawsAsRichText(Qt::TextFormat format, const QString& text)
{
    return format == Qt::RichText || format == Qt::MarkdownText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

inline bool drawsAsRichText(const QLabel* label)
{
    return drawsAsRichText(label->textFormat(), label->text());
}

} // namespace quillcast_test
