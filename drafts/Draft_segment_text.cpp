/*
 * Takes a segment's ids and its "target_timerange" start and duration. A missing range or member
 * leaves the time at 0.
 */
#include "Draft_segment_text.h"

Draft_segment_text::Draft_segment_text(const QJsonObject& segment)
    : id(segment.value(QLatin1String("id")).toString())
    , material_id(segment.value(QLatin1String("material_id")).toString())
    , json(segment)
{
    const QJsonObject range = segment.value(QLatin1String("target_timerange")).toObject();
    start = range.value(QLatin1String("start")).toInteger(0);
    duration = range.value(QLatin1String("duration")).toInteger(0);
}
