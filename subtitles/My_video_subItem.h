#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// One subtitle line of a document. A plain copyable record; a copy keeps the id.
struct My_video_subItem
{
    // Every field at its default, with a new braced UUID as id.
    My_video_subItem();
    // The given times and text, with a new braced UUID as id.
    My_video_subItem(qint64 startMs, qint64 endMs, const QString& rawText);

    qint64 startMs = 0;                 // milliseconds from the start of the video
    qint64 endMs = 0;                   // milliseconds
    QString rawText;                    // the source text as read or typed, untrimmed
    QString uuid;                       // identity within the document (not enforced unique)
    QMap<QString, QString> translations; // language code -> translated text; missing reads as empty
    // Which line this is while the program runs: every line made by a constructor gets a new
    // one, copies keep it. Unlike `uuid` it is never shared by two lines made apart, so a
    // reply can find the lines it was requested for after lines were added or deleted.
    quint64 serial;
};
