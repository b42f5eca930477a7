#pragma once

#include "SubtitleItem.h"

#include <QFile>
#include <QString>

#include <vector>

namespace SRT {

// Reads SRT text. A cue is a number line (its first run of digits is the number, the
// rest of the line is ignored), a time line "hh:mm:ss,zzz --> hh:mm:ss,zzz" with
// anything after it ignored, and the text up to the first blank line or the end of the
// file. A line of nothing but spaces and tabs is a blank line too. A time line directly
// followed by a blank line is a cue with an empty text. Whatever is not a cue is skipped.
// A cue that starts before the end of the last cue kept is dropped (with a debug line).
class SrtParser
{
public:
    // Reads the whole of `file`, already opened for reading, as UTF-8 (a byte-order
    // mark is honoured, CR LF reads as LF). The file's bytes are read as they are, even
    // when it was opened in text mode. The caller owns and closes the file. When
    // `skippedNumbers` is given, it receives the numbers of the dropped cues, in file order.
    static std::vector<SubtitleItem> parseFile(QFile& file, QString encoding,
                                               std::vector<qint64>* skippedNumbers = nullptr);

    // hours × 3,600,000 + minutes × 60,000 + seconds × 1000 + milliseconds
    static qint64 calculateTime(const QString& hours, const QString& minutes,
                                const QString& seconds, const QString& milliseconds);
    // The cue text as stored: unchanged.
    static QString formatText(const QString& text);
    // Whether `later` may follow `earlier`: it starts at or after earlier's end.
    static bool validateItem(const SubtitleItem& later, const SubtitleItem& earlier);
};

} // namespace SRT
