/*
 * Each constructed line gets a new braced UUID and the next serial of one process-wide atomic
 * counter.
 */
#include "My_video_subItem.h"

#include <QUuid>

#include <atomic>

namespace {

quint64 newSerial()
{
    static std::atomic<quint64> last { 0 };
    // Incremented before returning: the first serial is 1 and 0 is never given.
    return ++last;
}

} // namespace

My_video_subItem::My_video_subItem()
    : uuid(QUuid::createUuid().toString())
    , serial(newSerial())
{
}

My_video_subItem::My_video_subItem(qint64 startMs, qint64 endMs, const QString& rawText)
    : startMs(startMs)
    , endMs(endMs)
    , rawText(rawText)
    , uuid(QUuid::createUuid().toString())
    , serial(newSerial())
{
}
