/*
 * Returns short text as it is; otherwise cuts it without splitting a surrogate pair and appends an
 * ellipsis.
 */
#include "DisplayText.h"

QString cutForDisplay(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype end = maxChars;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end; // not half a character
    return text.left(end) + QChar(0x2026);
}
