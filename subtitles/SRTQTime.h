#pragma once

#include <QObject>
#include <QTime>
#include <QtGlobal>

// A subtitle time: a time of day with millisecond precision, 00:00:00,000 to 23:59:59,999,
// or the null time. Its text form is toString(SRTQTime::textFormat()), e.g. 01:02:03,004;
// the null time renders as the empty string.
class SRTQTime : public QObject, public QTime
{
    Q_OBJECT
public:
    // The null time. The argument is ignored: the object never has a parent.
    explicit SRTQTime(QObject* parent = nullptr);
    // The time of day `ms` milliseconds after midnight; any count outside
    // 0 .. 86,399,999 gives the null time.
    explicit SRTQTime(qint64 ms);
    ~SRTQTime() override;

    // The time as milliseconds after midnight. Meant for a valid time.
    qint64 getAllms() const;

    // Parses "hh:mm:ss,zzz" (hours below 24). On failure the time keeps its value.
    bool fromSRTString(QString text);

    // "hh:mm:ss,zzz"
    static QString textFormat() { return QStringLiteral("hh:mm:ss,zzz"); }
};
