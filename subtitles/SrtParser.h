#pragma once

#include "SubtitleItem.h"

#include <QFile>
#include <QString>

#include <vector>

namespace SRT {

// Reads SRT text. A cue is a number line (its first run of digits is the number, the
// rest of the line is ignored), a time line "hh:mm:ss,zzz --> hh:mm:ss,zzz" with
// anything after it ignored, and the text up to the first blank line or the end of the
// file. A line of nothing but white space, of any kind, is a blank line too. A number
// line followed by a time line also ends the text before it, where a file lost the
// blank line between two cues. A time line directly followed by a blank line is a cue
// with an empty text. Whatever is not a cue is skipped. A cue that starts before the end
// of the last cue kept is dropped (with a debug line).
class SrtParser
{
public:
    // What a read left out, for the caller to tell the user.
    struct ReadReport
    {
        // The file is not text in UTF-8 (nor in the Unicode encoding that a byte-order mark
        // names, nor UTF-16 recognisable without one): nothing was read.
        bool notUtf8 = false;
        // The numbers of the cues dropped for starting before the end of the last cue kept.
        std::vector<qint64> overlappingNumbers;
        // The line (from 1) where each run of skipped text begins: lines that are no part
        // of a cue, up to the next blank line or cue.
        std::vector<qint64> strayLines;
    };

    // Reads the whole of `file`, already opened for reading, as UTF-8 (a byte-order
    // mark is honoured; CR LF and a lone CR read as LF). The file's bytes are read as
    // they are, even when it was opened in text mode. The caller owns and closes the
    // file. When `report` is given, it receives what was left out, in file order.
    static std::vector<SubtitleItem> parseFile(QFile& file, QString encoding, ReadReport* report = nullptr);

    // hours × 3,600,000 + minutes × 60,000 + seconds × 1000 + milliseconds
    static qint64 calculateTime(const QString& hours, const QString& minutes,
                                const QString& seconds, const QString& milliseconds);
    // The cue text as stored: unchanged.
    static QString formatText(const QString& text);
    // Whether `later` may follow `earlier`: it starts at or after earlier's end.
    static bool validateItem(const SubtitleItem& later, const SubtitleItem& earlier);
};

} // namespace SRT
