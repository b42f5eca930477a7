#pragma once

#include <QString>

// A text from outside (a server's message, release notes) as a widget may show it: cut
// after `maxChars` UTF-16 units, never inside a character of two, and followed by "…".
// A label or a box lays out a text of a million characters for minutes.
QString cutForDisplay(const QString& text, qsizetype maxChars);
