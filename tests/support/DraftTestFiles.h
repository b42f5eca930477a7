#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Draft files for tests: the fixtures of tests/fixtures/drafts, and content files made
// on the spot.
namespace DraftTestFiles {

// Absolute path of a fixture in tests/fixtures/drafts.
QString fixture(const QString& name);
// The parsed root object of a fixture (empty on failure, which the caller's checks show).
QJsonObject fixtureJson(const QString& name);
// Copies a fixture into `folder` (named `as`, or as the fixture) and returns the new path.
QString copyFixture(const QString& name, const QString& folder, const QString& as = QString());
// Writes `root` as a content file `folder/name` and returns its path.
QString writeContent(const QString& folder, const QString& name, const QJsonObject& root);
// The whole content of a file, or a null array when it cannot be read.
QByteArray readBytes(const QString& path);

// How deep Qt's JSON parser nests (the root's level included); one level more and the
// document does not parse.
constexpr int QtJsonDepthLimit = 1024;
// Arrays and objects in turn, `levels` deep, the innermost one empty.
QJsonValue nestedJson(int levels);
// The text of `levels` nested arrays: "[[…]]".
QByteArray nestedArrays(int levels);

} // namespace DraftTestFiles
