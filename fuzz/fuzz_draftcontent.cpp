// A whole draft content file through the draft road: read as the draft page opens it,
// written back as the indented JSON the writer makes, translated into new tracks and
// restored, each written file read again.
#include "DraftsInfo.h"
#include "FuzzSupport.h"
#include "IndentedJsonWriter.h"

#include <QBuffer>
#include <QDir>
#include <QMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

QJsonObject readBack(const QString& path)
{
    Draft written;
    if (!written.readFile(path))
        fuzz::fail("a written draft does not read back");
    return written.json;
}

// Whether two JSON values hold the same members and values, walking objects rather than
// using QJsonObject's ==, which looks each key up. Qt keeps an object's keys sorted and
// finds them by binary search, but orders keys it stored as UTF-8 (written plainly) by code
// point and those stored as UTF-16 (written with escapes) by unit; a key with a character
// outside the BMP next to one with a lone surrogate or a character in U+E000..U+FFFF can
// then be listed by keys() and not be found by value(). Only such non-ASCII keys miss; the
// draft road looks up ASCII keys only.
bool sameJson(const QJsonValue& a, const QJsonValue& b)
{
    if (a.type() != b.type())
        return false;
    if (a.isArray()) {
        const QJsonArray left = a.toArray();
        const QJsonArray right = b.toArray();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameJson(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    if (a.isObject()) {
        const QJsonObject left = a.toObject();
        const QJsonObject right = b.toObject();
        if (left.size() != right.size())
            return false;
        QMap<QString, QJsonValue> rightMembers;
        for (auto member = right.constBegin(); member != right.constEnd(); ++member)
            rightMembers.insert(member.key(), member.value());
        for (auto member = left.constBegin(); member != left.constEnd(); ++member) {
            const auto match = rightMembers.constFind(member.key());
            if (match == rightMembers.constEnd() || !sameJson(member.value(), *match))
                return false;
        }
        return true;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile input(QStringLiteral("draft_content.json"));

    DraftsInfo entry;
    entry.draft_name = QStringLiteral("fuzz");
    entry.draft_json_file = input.write(data, size);
    if (!entry.readDraft()) {
        if (entry.isRead || entry.errorString.isEmpty())
            fuzz::fail("a failed read without its error, or marked read");
        return 0;
    }

    Draft& draft = entry.draft;
    qsizetype segments = 0;
    for (const Draft_track& track : std::as_const(draft.tracks))
        segments += track.segments.size();
    if (entry.subtitles.subItems.size() != segments)
        fuzz::fail("not one line per segment of the source text tracks");
    for (const My_video_subItem& line : std::as_const(entry.subtitles.subItems)) {
        if (!line.uuid.isEmpty() && draft.get_Text_fromId(line.uuid).id != line.uuid)
            fuzz::fail("a line's id names no text material");
    }

    // The writer's JSON text is the one Qt would write.
    QBuffer indented;
    indented.open(QIODevice::WriteOnly);
    if (!IndentedJsonWriter::write(draft.json, indented))
        fuzz::fail("the indented writer failed on a memory buffer");
    if (indented.data() != QJsonDocument(draft.json).toJson(QJsonDocument::Indented))
        fuzz::fail("the indented writer differs from QJsonDocument::toJson");

    // Translate every line and write the translations in each layout, then restore.
    entry.subtitles.setTranslate_languages(QStringLiteral("en"));
    for (My_video_subItem& line : entry.subtitles.subItems)
        line.translations.insert(QStringLiteral("en"), QStringLiteral("译文 ") + line.rawText);
    const qsizetype tracksBefore = draft.json.value(QLatin1String("tracks")).toArray().size();
    for (int layout : { OnlyTranslation, TranslationBelow, TranslationAbove }) {
        if (!draft.saveDraft(entry.subtitles, layout))
            fuzz::fail("writing translations failed");
        const QJsonObject written = readBack(draft.filePath);
        if (written.value(QLatin1String("tracks")).toArray().size() != tracksBefore + draft.tracks.size())
            fuzz::fail("not one new track per source text track");
    }
    if (!draft.saveRawDraft())
        fuzz::fail("restoring failed");
    if (!sameJson(readBack(draft.filePath), draft.json))
        fuzz::fail("the restored draft differs from the draft as read");

    // Each write made a backup; keep the folder from growing over the run.
    QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(QStringLiteral("Quillcast")))
        .removeRecursively();
    return 0;
}
