#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The editors' draft folders under the Movies folder of a test's home, as the draft list
// page reads them: "<Movies>/<editor>/User Data/Projects/com.lveditor.draft" with its
// index "root_meta_info.json" and one folder per draft.
namespace DraftIndexFiles {

// "JianyingPro" or "CapCut".
QString projectsFolder(const QString& editor);
QString indexPath(const QString& editor);

// Replaces the editor's index with these bytes, making its folders; false on failure.
bool writeIndex(const QString& editor, const QByteArray& bytes);
// Replaces the editor's index with {"all_draft_store": entries}.
bool writeIndex(const QString& editor, const QJsonArray& entries);
void removeIndex(const QString& editor);

// The small page fixture draft (tests/fixtures/draftpages/draft_content.json).
QString pageFixture();
// Its lines as a draft reads them, in order.
QStringList pageFixtureLines();

// Copies `contentFile` as "<projects>/<name>/draft_content.json" (fresh and writable) and
// returns an index entry naming it, with the given cover and numbers.
QJsonObject installDraft(const QString& editor, const QString& name, const QString& contentFile = pageFixture(),
                         const QString& cover = QString(), qint64 size = 0, qint64 duration = 0, qint64 modified = 0);

// The files of the backup folder ("<Movies>/Quillcast/backupDraft"), sorted by name.
QStringList backupFiles();
QString backupFolder();

} // namespace DraftIndexFiles
