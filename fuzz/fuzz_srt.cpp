// The SRT reader on any file, then the SRT page's road: the cues become document lines,
// the document is exported in every layout, and the source-only export reads back as
// the same cues.
#include "FuzzSupport.h"
#include "My_video_subORC.h"
#include "SrtParser.h"

#include <QFile>

#include <algorithm>

namespace {

// The latest time the writer can write as it is (99:59:59,999); later ones are clamped.
constexpr qint64 LatestWritableMs = 99LL * 3600000 + 59 * 60000 + 59 * 1000 + 999;

std::vector<SRT::SubtitleItem> parse(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fuzz::fail("cannot open the input file");
    return SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile input(QStringLiteral("input.srt"));
    static fuzz::InputFile exported(QStringLiteral("exported.srt"));

    const std::vector<SRT::SubtitleItem> cues = parse(input.write(data, size));

    qint64 lastEnd = 0;
    bool writable = true;
    for (const SRT::SubtitleItem& cue : cues) {
        if (cue.startTime < lastEnd)
            fuzz::fail("a kept cue starts before the end of the cue kept before it");
        if (cue.startTime < 0 || cue.endTime < 0 || cue.index < 0)
            fuzz::fail("a negative time or number");
        if (cue.text.contains(QLatin1String("\n\n")))
            fuzz::fail("a cue text holds a blank line");
        lastEnd = cue.endTime;
        writable = writable && cue.endTime <= LatestWritableMs && cue.startTime <= LatestWritableMs;
    }

    My_video_subORC document;
    document.subItems.reserve(qsizetype(cues.size()));
    for (const SRT::SubtitleItem& cue : cues)
        document.subItems.append(My_video_subItem(cue.startTime, cue.endTime, cue.text));
    const QString sourceOnly = document.getSRT_string(OnlyRaw);

    // Translations that are the source texts reversed, so that every layout has work.
    document.setTranslate_languages(QStringLiteral("en"));
    for (My_video_subItem& line : document.subItems) {
        QString reversed = line.rawText;
        std::reverse(reversed.begin(), reversed.end());
        line.translations.insert(QStringLiteral("en"), reversed);
    }
    for (int layout : { OnlyRaw, OnlyTranslation, TranslationBelow, TranslationAbove })
        (void)document.getSRT_string(layout);
    if (document.getSRT_string(OnlyRaw) != sourceOnly)
        fuzz::fail("the source-only export depends on the translations");

    if (!writable)
        return 0;
    const QByteArray bytes = sourceOnly.toUtf8();
    const std::vector<SRT::SubtitleItem> again =
        parse(exported.write(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (again.size() != cues.size())
        fuzz::fail("the export reads back with another number of cues");
    for (size_t i = 0; i < cues.size(); ++i) {
        if (again[i].startTime != cues[i].startTime || again[i].endTime != cues[i].endTime)
            fuzz::fail("a cue reads back with other times");
        if (again[i].text != cues[i].text.trimmed())
            fuzz::fail("a cue reads back with another text");
        if (again[i].index != qint64(i) + 1)
            fuzz::fail("the export is not numbered from 1");
    }
    return 0;
}
