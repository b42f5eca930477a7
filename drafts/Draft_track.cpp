/*
 * Keeps a track's id, type and object, and builds one segment per element of "segments". A
 * non-object element gives an empty segment.
 */
#include "Draft_track.h"

#include <QJsonArray>

Draft_track::Draft_track(const QJsonObject& track)
    : id(track.value(QLatin1String("id")).toString())
    , type(track.value(QLatin1String("type")).toString())
    , json(track)
{
    const QJsonArray array = track.value(QLatin1String("segments")).toArray();
    segments.reserve(array.size());
    for (const QJsonValue& segment : array)
        segments.append(Draft_segment_text(segment.toObject()));
}
