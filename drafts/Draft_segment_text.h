#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One segment of a draft track: where on the timeline a material is shown.
class Draft_segment_text
{
public:
    Draft_segment_text() = default;
    explicit Draft_segment_text(const QJsonObject& segment);

    QString id;
    QString material_id;  // the "id" of the text material the segment shows
    qint64 start = 0;     // microseconds, from "target_timerange"
    qint64 duration = 0;  // microseconds, from "target_timerange"
    QJsonObject json;     // the segment object as read
};
