#include "DraftsInfo.h"

#include <QtNumeric>

#include <limits>

namespace {

// Microseconds to milliseconds, truncating toward zero (-1,500 µs is -1 ms).
qint64 toMs(qint64 us)
{
    return us / 1000;
}

// The end of a segment in microseconds; a sum past the 64-bit range stops at its edge.
qint64 segmentEnd(const Draft_segment_text& segment)
{
    qint64 end = 0;
    if (qAddOverflow(segment.start, segment.duration, &end))
        end = segment.duration > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return end;
}

} // namespace

void DraftsInfo::setFromJson(const QJsonObject& entry)
{
    draft_name = entry.value(QLatin1String("draft_name")).toString();
    draft_json_file = entry.value(QLatin1String("draft_json_file")).toString();
    draft_cover = entry.value(QLatin1String("draft_cover")).toString();
    draft_timeline_materials_size = entry.value(QLatin1String("draft_timeline_materials_size")).toInteger(0);
    tm_duration = entry.value(QLatin1String("tm_duration")).toInteger(0);
    tm_draft_modified = entry.value(QLatin1String("tm_draft_modified")).toInteger(0);
}

bool DraftsInfo::readDraft()
{
    if (isRead)
        return true;
    // Before anything can fail, so that the draft is never known by an empty name.
    draft.draftName = draft_name;
    if (!draft.readFile(draft_json_file)) {
        errorString = QStringLiteral("打开错误:") + draft.errorString;
        return false;
    }
    if (draft.tracks.isEmpty()) {
        errorString = QStringLiteral("错误:") + QStringLiteral("没有文字轨道");
        return false;
    }

    for (const Draft_track& track : std::as_const(draft.tracks)) {
        for (const Draft_segment_text& segment : track.segments) {
            const Draft_Text material = draft.get_Text_fromId(segment.material_id);
            My_video_subItem line(toMs(segment.start), toMs(segmentEnd(segment)),
                                  material.texts.join(QLatin1Char(' ')));
            line.uuid = material.id;
            subtitles.subItems.append(line);
        }
    }
    isRead = true;
    return true;
}
