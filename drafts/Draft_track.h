#pragma once

#include "Draft_segment_text.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One track of a draft's content, with its segments in array order.
class Draft_track
{
public:
    Draft_track() = default;
    explicit Draft_track(const QJsonObject& track);

    QString id;
    QList<Draft_segment_text> segments;
    QString type;
    QJsonObject json;  // the track object as read
};
