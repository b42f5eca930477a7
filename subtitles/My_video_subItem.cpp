#include "My_video_subItem.h"

#include <QUuid>

My_video_subItem::My_video_subItem()
    : uuid(QUuid::createUuid().toString())
{
}

My_video_subItem::My_video_subItem(qint64 startMs, qint64 endMs, const QString& rawText)
    : startMs(startMs)
    , endMs(endMs)
    , rawText(rawText)
    , uuid(QUuid::createUuid().toString())
{
}
