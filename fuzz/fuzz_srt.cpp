// The SRT reader on any file, then the SRT page's road: the cues become document lines,
// the document is exported in every layout, with translations full of blank lines, and
// every export reads back as the same cues, times and words, with nothing skipped (the
// source-only one as the same texts).
#include "FuzzSupport.h"
#include "My_video_subORC.h"
#include "SrtParser.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

// The latest time the writer can write as it is (99:59:59,999); later ones are clamped.
constexpr qint64 LatestWritableMs = 99LL * 3600000 + 59 * 60000 + 59 * 1000 + 999;

std::vector<SRT::SubtitleItem> parse(const QString& path, SRT::SrtParser::ReadReport* report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fuzz::fail("cannot open the input file");
    return SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"), report);
}

// A line of nothing but white space ends a cue, so no cue text but the empty one holds one.
bool holdsBlankLine(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.trimmed().isEmpty())
            return true;
    }
    return false;
}

// The text's words: its runs of anything but white space, in order.
QStringList words(const QString& text)
{
    QStringList found;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (!space && start < 0)
            start = i;
        if (space && start >= 0) {
            found << text.mid(start, i - start);
            start = -1;
        }
    }
    return found;
}

// A translation that holds the source's words among blank lines of every kind and line ends
// of every form. Its first and last lines are words of their own, so that joined to the
// source it never makes a number line followed by a time line.
QString translationOf(const QString& source)
{
    QString inner = source;
    inner.replace(u'\n', QStringLiteral("\n\u00A0\r\n"));
    return QStringLiteral("\t\n译\r\n\r\n") + inner + QStringLiteral("\n\u3000\n\r文\r\r \n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile input(QStringLiteral("input.srt"));
    static fuzz::InputFile exported(QStringLiteral("exported.srt"));

    SRT::SrtParser::ReadReport report;
    const std::vector<SRT::SubtitleItem> cues = parse(input.write(data, size), &report);
    if (report.notUtf8 && (!cues.empty() || !report.strayLines.empty() || !report.overlappingNumbers.empty()))
        fuzz::fail("a refused file gives cues or skips");
    if (!std::is_sorted(report.strayLines.begin(), report.strayLines.end())
        || std::adjacent_find(report.strayLines.begin(), report.strayLines.end()) != report.strayLines.end()
        || (!report.strayLines.empty() && report.strayLines.front() < 1))
        fuzz::fail("the skipped lines are not distinct line numbers in file order");

    qint64 lastEnd = 0;
    bool writable = true;
    for (const SRT::SubtitleItem& cue : cues) {
        if (cue.startTime < lastEnd)
            fuzz::fail("a kept cue starts before the end of the cue kept before it");
        if (cue.startTime < 0 || cue.endTime < 0 || cue.index < 0)
            fuzz::fail("a negative time or number");
        if (holdsBlankLine(cue.text))
            fuzz::fail("a cue text holds a blank line");
        if (cue.text.contains(u'\r'))
            fuzz::fail("a cue text holds a carriage return");
        lastEnd = cue.endTime;
        writable = writable && cue.endTime <= LatestWritableMs && cue.startTime <= LatestWritableMs;
    }

    My_video_subORC document;
    document.subItems.reserve(qsizetype(cues.size()));
    for (const SRT::SubtitleItem& cue : cues)
        document.subItems.append(My_video_subItem(cue.startTime, cue.endTime, cue.text));
    const QString sourceOnly = document.getSRT_string(OnlyRaw);

    document.setTranslate_languages(QStringLiteral("en"));
    for (My_video_subItem& line : document.subItems)
        line.translations.insert(QStringLiteral("en"), translationOf(line.rawText));
    if (document.getSRT_string(OnlyRaw) != sourceOnly)
        fuzz::fail("the source-only export depends on the translations");

    for (int layout : { OnlyRaw, OnlyTranslation, TranslationBelow, TranslationAbove }) {
        const QByteArray bytes = document.getSRT_string(layout).toUtf8();
        if (!writable)
            continue;
        SRT::SrtParser::ReadReport reread;
        const std::vector<SRT::SubtitleItem> again =
            parse(exported.write(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), &reread);
        if (reread.notUtf8 || !reread.strayLines.empty() || !reread.overlappingNumbers.empty())
            fuzz::fail("the export reads back with something skipped");
        if (again.size() != cues.size())
            fuzz::fail("the export reads back with another number of cues");
        for (size_t i = 0; i < cues.size(); ++i) {
            if (again[i].startTime != cues[i].startTime || again[i].endTime != cues[i].endTime)
                fuzz::fail("a cue reads back with other times");
            if (again[i].index != qint64(i) + 1)
                fuzz::fail("the export is not numbered from 1");
            const QStringList sourceWords = words(cues[i].text);
            const QStringList translationWords = words(translationOf(cues[i].text));
            QStringList expected;
            switch (layout) {
            case OnlyRaw:
                if (again[i].text != cues[i].text.trimmed())
                    fuzz::fail("a cue reads back with another text");
                expected = sourceWords;
                break;
            case OnlyTranslation:
                expected = translationWords;
                break;
            case TranslationBelow:
                expected = sourceWords + translationWords;
                break;
            default:
                expected = translationWords + sourceWords;
            }
            if (words(again[i].text) != expected)
                fuzz::fail("a cue reads back with other words");
        }
    }
    return 0;
}
