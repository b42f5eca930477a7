#pragma once

#include "Draft.h"
#include "My_video_subORC.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One entry of an editor's draft index, with the draft read from its content file and
// the subtitle lines built from it. A plain copyable record.
class DraftsInfo
{
public:
    DraftsInfo() = default;

    // Fills the index fields from one element of "all_draft_store"; a missing member, or
    // one of another type, gives the empty text or 0.
    void setFromJson(const QJsonObject& entry);
    // Reads the content file once and builds the lines of `subtitles`. Returns true when
    // the entry is read, now or before; on false `errorString` says why and the entry
    // stays unread, so the next call reads the file again.
    bool readDraft();

    QString errorString;
    My_video_subORC subtitles;
    Draft draft;
    bool isRead = false;

    QString draft_name;
    QString draft_json_file;   // full path of the content file
    QString draft_cover;
    qint64 draft_timeline_materials_size = 0; // bytes
    qint64 tm_duration = 0;                   // microseconds
    qint64 tm_draft_modified = 0;             // microseconds since the Unix epoch (UTC)
};
