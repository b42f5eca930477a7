#pragma once

#include <QString>
#include <QtGlobal>

namespace SRT {

// One cue as read from an SRT file.
struct SubtitleItem
{
    qint64 index = 0;     // the cue number as written in the file
    qint64 startTime = 0; // milliseconds
    qint64 endTime = 0;   // milliseconds
    QString text;         // the cue's lines joined by line feeds, untrimmed
};

} // namespace SRT
