/*
 * Builds and clears the files that the draft list page reads under the test home's Movies folder:
 * each editor's index, per-draft folders holding copies of content files, and a listing of the
 * backup folder. Every path is derived from QStandardPaths' Movies location, so all of them follow
 * whatever home the test process sets.
 */
#include "DraftIndexFiles.h"

#include "FixturePath.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

namespace DraftIndexFiles {

namespace {

QString moviesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

} // namespace

QString projectsFolder(const QString& editor)
{
    return QDir(QDir(moviesFolder()).filePath(editor)).filePath(QStringLiteral("User Data/Projects/com.lveditor.draft"));
}

QString indexPath(const QString& editor)
{
    return QDir(projectsFolder(editor)).filePath(QStringLiteral("root_meta_info.json"));
}

bool writeIndex(const QString& editor, const QByteArray& bytes)
{
    // mkpath also succeeds when the folders already exist.
    if (!QDir().mkpath(projectsFolder(editor)))
        return false;
    QFile file(indexPath(editor));
    // A short write counts as a failure as well as a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeIndex(const QString& editor, const QJsonArray& entries)
{
    // The index is one indented JSON object with the entries under "all_draft_store".
    return writeIndex(editor, QJsonDocument(QJsonObject { { "all_draft_store", entries } }).toJson());
}

void removeIndex(const QString& editor)
{
    QFile::remove(indexPath(editor));
}

QString pageFixture()
{
    return quillcast_test::fixturePath(QStringLiteral("draftpages/draft_content.json"));
}

QStringList pageFixtureLines()
{
    return { QStringLiteral("Hello"), QStringLiteral("Good morning"), QStringLiteral("See you"), QStringLiteral("Bye") };
}

QJsonObject installDraft(const QString& editor, const QString& name, const QString& contentFile, const QString& cover,
                         qint64 size, qint64 duration, qint64 modified)
{
    const QString folder = QDir(projectsFolder(editor)).filePath(name);
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(QStringLiteral("draft_content.json"));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    // Any earlier copy goes first; with an empty contentFile the folder is left without a content
    // file, while the returned entry still names that path.
    QFile::remove(target);
    if (!contentFile.isEmpty()) {
        QFile::copy(contentFile, target);
        // A copy keeps the source's permissions, so they are reset to owner read-write and read
        // for group and others.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The entry names the content file by its full path under the projects folder.
    return QJsonObject {
        { "draft_name", name },
        { "draft_json_file", target },
        { "draft_cover", cover },
        { "draft_timeline_materials_size", size },
        { "tm_duration", duration },
        { "tm_draft_modified", modified },
    };
}

QString backupFolder()
{
    return QDir(moviesFolder()).filePath(QStringLiteral("Quillcast/backupDraft"));
}

QStringList backupFiles()
{
    QStringList files;
    const QDir folder(backupFolder());
    // Only plain files are listed, sorted by name; a missing folder gives an empty list.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

} // namespace DraftIndexFiles
