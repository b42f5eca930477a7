/*
 * Locates the draft fixtures, copies them into test folders, writes and reads content files, and
 * builds JSON nested to a chosen depth for tests of the parser's limit.
 */
#include "DraftTestFiles.h"

#include "FixturePath.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace DraftTestFiles {

QString fixture(const QString& name)
{
    return quillcast_test::fixturePath(QStringLiteral("drafts/") + name);
}

QJsonObject fixtureJson(const QString& name)
{
    return QJsonDocument::fromJson(readBytes(fixture(name))).object();
}

QString copyFixture(const QString& name, const QString& folder, const QString& as)
{
    const QString target = QDir(folder).filePath(as.isEmpty() ? name : as);
    // QFile::copy does not overwrite, so an earlier file of that name is removed first.
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target))
        return QString();
    // Fixtures in the source tree may be read-only; copies are the tests' to change.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

QString writeContent(const QString& folder, const QString& name, const QJsonObject& root)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(QJsonDocument(root).toJson());
    return path;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // An empty path gives a null array without opening anything.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QJsonValue nestedJson(int levels)
{
    // Wraps outward from the innermost empty array; odd levels add an object and even levels an
    // array. For levels 3 this gives [] then [[]], then {"level":[[]]}, three deep. Levels of 1 or
    // less give just [].
    QJsonValue value = QJsonArray();
    for (int level = levels - 1; level > 0; --level)
        value = level % 2 ? QJsonValue(QJsonObject { { QStringLiteral("level"), value } }) : QJsonValue(QJsonArray { value });
    return value;
}

QByteArray nestedArrays(int levels)
{
    // For levels 3 this gives "[[[]]]"; levels 0 gives an empty array.
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

} // namespace DraftTestFiles
