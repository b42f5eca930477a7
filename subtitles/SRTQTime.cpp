#include "SRTQTime.h"

namespace {
constexpr qint64 msPerDay = 24 * 3600 * 1000;
}

SRTQTime::SRTQTime(QObject* /*parent*/)
    : QObject(nullptr)
{
}

SRTQTime::SRTQTime(qint64 ms)
    : QObject(nullptr)
{
    // Out of range stays null; checked first so that huge counts cannot wrap
    // into a valid hour when narrowed to int.
    if (ms < 0 || ms >= msPerDay)
        return;
    const int hour = int(ms / 3600000);
    const int minute = int((ms / 1000 % 3600) / 60);
    const int second = int(ms / 1000 % 60);
    const int msec = int(ms % 1000);
    setHMS(hour, minute, second, msec);
}

SRTQTime::~SRTQTime() = default;

qint64 SRTQTime::getAllms() const
{
    return (qint64(hour()) * 3600 + minute() * 60 + second()) * 1000 + msec();
}

bool SRTQTime::fromSRTString(QString text)
{
    const QTime parsed = QTime::fromString(text, textFormat());
    if (!parsed.isValid())
        return false;
    setHMS(parsed.hour(), parsed.minute(), parsed.second(), parsed.msec());
    return true;
}
