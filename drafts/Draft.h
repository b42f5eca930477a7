#pragma once

#include "Draft_Text.h"
#include "Draft_track.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class My_video_subORC;

// The content file of one draft: its whole JSON as first read, its text materials and
// its source text tracks (type "text", attribute 0). Writes never change what was read:
// each one starts again from `json`, so a later write replaces what an earlier one added.
class Draft
{
public:
    Draft() = default;

    // Opens and parses a content file. On failure only `errorString` changes.
    bool readFile(QString path);
    // Fills `texts` and `tracks` from `json`.
    void readGetInit();
    // A copy of the first text material with this id, or the empty material.
    Draft_Text get_Text_fromId(const QString& id) const;

    // Backs up the content file, then writes the JSON as first read plus one translated
    // track per source text track, in `layout` (an SrtOutputMode). Writes nothing when
    // the backup fails or no target language is chosen.
    bool saveDraft(const My_video_subORC& subtitles, int layout);
    // Writes the JSON as first read back to the content file, without a backup.
    bool saveRawDraft();
    // Replaces the content file with `root`, indented, atomically; in a folder that
    // refuses new files, in place, its previous bytes put back should that fail.
    bool saveFile_base(const QJsonObject& root);
    // Copies the content file into the backup folder under a name not yet taken.
    bool backupDraft();
    // A new id in the editors' form: 36 characters, upper-case, no braces.
    static QString generateUpperCaseUuid();

    QString errorString;       // the last failure of a read or a write
    QList<Draft_Text> texts;   // every element of materials.texts, in file order
    QList<Draft_track> tracks; // the source text tracks, in file order
    QJsonObject json;          // the root object as first read
    QString draftName;         // names the backups
    QString filePath;          // the content file; every write goes to it

private:
    qsizetype indexOfText(const QString& id) const;

    QString m_lastBackup; // the backup that backupDraft made last, if any

    // Position of the first material of each id in `texts`, built by readGetInit.
    QHash<QString, qsizetype> m_textIndex;
};
