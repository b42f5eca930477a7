/*
 * Tests, with Qt Test, how a Draft writes translated subtitle lines into a draft's content JSON,
 * restores the draft as it was read, and backs up the content file before a translation write.
 * Helpers copy a fixture into a temporary folder and read it through DraftsInfo. They then split
 * the written file into the original members and what the write appended: tracks after the
 * original tracks, and text materials after the original texts. Each test compares both parts.
 * Fault tests change permissions, put files where folders should be, or set a file size limit
 * through FileSizeLimit, then check the error text, the content file's bytes and what the backup
 * folder holds.
 */
#include "DraftTestFiles.h"
#include "DraftsInfo.h"
#include "FileSizeLimit.h"
#include "QuillcastTestMain.h"
#include "SystemReason.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

using namespace DraftTestFiles;
using quillcast_test::systemReason;

namespace {

QString backupFolder()
{
    // Where the writer is expected to put backups, under the Movies writable location. The tests
    // list and read it, and blockBackupFolder puts a file at its parent.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath("Quillcast/backupDraft");
}

QJsonObject readJson(const QString& path)
{
    // Bytes that are not a JSON object give an empty object, so a comparison fails instead of the
    // helper stopping the test.
    return QJsonDocument::fromJson(readBytes(path)).object();
}

QJsonObject without(QJsonObject object, const QStringList& keys)
{
    // The object is taken by value, so the caller's copy is untouched. Keys that are absent are
    // simply not there to remove.
    for (const QString& key : keys)
        object.remove(key);
    return object;
}

QJsonObject innerContent(const QJsonObject& material)
{
    // A text material's "content" is itself a JSON string. Rich-text content does not parse, so it
    // gives an empty object here.
    return QJsonDocument::fromJson(material.value("content").toString().toUtf8()).object();
}

// The fixture draft, copied to `folder` as draft_content.json and read, with French as
// the target language.
DraftsInfo readFixtureDraft(const QString& folder, const QString& fixtureName = QStringLiteral("draft_content.json"))
{
    DraftsInfo entry;
    // The copy is always named draft_content.json, whatever fixture it came from, so backup names
    // built from it start "Trip_draft_content".
    entry.setFromJson(QJsonObject { { "draft_name", "Trip" },
                                    { "draft_json_file", copyFixture(fixtureName, folder, "draft_content.json") } });
    // A failed read only warns. The test then fails later, on the subtitles or the draft it
    // expected.
    if (!entry.readDraft())
        qWarning() << entry.errorString;
    entry.subtitles.setTranslate_languages("de");
    // Called twice so that French, set last, is the target, as the comment above says; layout adds
    // German text to check that it is not written.
    entry.subtitles.setTranslate_languages("fr");
    return entry;
}

// A written file split in two: the original part, and what the write added after the
// original tracks and materials.
struct Added
{
    // The written object with the added tracks and texts cut off; it equals the original when the
    // write kept everything.
    QJsonObject rest;
    // Tracks past the original's track count, in written order.
    QJsonArray tracks;
    // Texts past the original's count of materials.texts, in written order.
    QJsonArray materials;
    QJsonObject materialOfSegment(const QJsonObject& segment) const
    {
        // Linear search by "id" against the segment's "material_id". No match gives an empty
        // object, which the callers' isEmpty checks or comparisons then catch.
        for (const QJsonValue& material : materials) {
            if (material["id"] == segment["material_id"])
                return material.toObject();
        }
        return QJsonObject();
    }
};

Added splitWritten(const QJsonObject& written, const QJsonObject& original)
{
    // Assumes the write only appends: anything past the original's counts counts as added.
    Added added;
    QJsonObject rest = written;
    QJsonArray tracks = written["tracks"].toArray();
    const qsizetype trackCount = original["tracks"].toArray().size();
    // Taking from the end and prepending keeps the written order. For example, 2 original tracks
    // and 4 written give added.tracks as written tracks 2 and 3.
    while (tracks.size() > trackCount)
        added.tracks.prepend(tracks.takeAt(tracks.size() - 1));
    QJsonObject materials = written["materials"].toObject();
    QJsonArray texts = materials["texts"].toArray();
    const qsizetype textCount = original["materials"]["texts"].toArray().size();
    while (texts.size() > textCount)
        added.materials.prepend(texts.takeAt(texts.size() - 1));
    // The shortened arrays are put back, so rest can be compared with the original as a whole.
    materials["texts"] = texts;
    rest["materials"] = materials;
    rest["tracks"] = tracks;
    added.rest = rest;
    return added;
}

// The added segment that sits where a source segment of the first text track sits.
QJsonObject addedSegmentAt(const Added& added, const QJsonObject& sourceSegment)
{
    // Only the first added track is searched, and the match is on "target_timerange" alone. No
    // match gives an empty object.
    for (const QJsonValue& segment : added.tracks.at(0)["segments"].toArray()) {
        if (segment["target_timerange"] == sourceSegment["target_timerange"])
            return segment.toObject();
    }
    return QJsonObject();
}

bool isNewId(const QString& id)
{
    // Accepts only the uppercase hexadecimal 8-4-4-4-12 form without braces.
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return form.match(id).hasMatch();
}

// The fixture draft read from a folder "Trip" of its own, its first line translated, and
// its content file's bytes as read, which a failed write must leave.
struct TranslatedDraft
{
    // A folder of its own gives the content file a parent that tests can rename, replace or lock
    // without touching the temporary dir. `dir` is declared first, so it exists before this body
    // runs.
    TranslatedDraft()
    {
        QDir().mkpath(dir.filePath("Trip"));
        entry = readFixtureDraft(dir.filePath("Trip"));
        entry.subtitles.subItems[0].translations.insert("fr", "Bonjour");
        path = entry.draft_json_file;
        folder = QFileInfo(path).path();
        // Taken after the read and before any write, so it is the reference for "left unchanged".
        before = readBytes(path);
    }

    QTemporaryDir dir;
    DraftsInfo entry;
    QString path;   // the content file
    QString folder; // the folder that holds it
    // Exact bytes of the content file before any write.
    QByteArray before;
};

// While it lives, `folder` refuses new files; the files in it may still be written.
class NewFilesRefused
{
public:
    // Read and execute without write on a folder stop entries being made or renamed in it, while
    // the file inside keeps its own permissions. m_refused records whether setPermissions
    // succeeded.
    explicit NewFilesRefused(const QString& folder)
        : m_folder(folder)
        , m_refused(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
    {
    }
    // Gives the owner full rights again, so QTemporaryDir can remove the folder afterwards.
    ~NewFilesRefused() { QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    // Not copyable, so the permissions are restored exactly once.
    NewFilesRefused(const NewFilesRefused&) = delete;
    NewFilesRefused& operator=(const NewFilesRefused&) = delete;
    bool isRefused() const { return m_refused; }

private:
    QString m_folder;
    bool m_refused;
};

// Puts a file where the backup folder's parent should be, so that no backup can be made.
bool blockBackupFolder()
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // An empty file named "Quillcast" makes the path "Quillcast/backupDraft" impossible to create.
    // The result is true only if Movies exists and the file could be opened.
    return QDir().mkpath(movies) && QFile(QDir(movies).filePath("Quillcast")).open(QIODevice::WriteOnly);
}

// The three ways writeFault makes a save fail.
enum class Fault { ReadOnlyFile, FolderReplacedByFile, WriteCutShort };

// Whether permissions stop this process (they do not stop root).
bool permissionsApply()
{
    // Makes a probe file read-only and tries to append to it. The result is true only when the
    // open is refused.
    QTemporaryDir dir;
    const QString path = dir.filePath("probe");
    QFile(path).open(QIODevice::WriteOnly);
    QFile::setPermissions(path, QFile::ReadOwner);
    QFile probe(path);
    const bool stopped = !probe.open(QIODevice::WriteOnly | QIODevice::Append);
    // Write permission is given back so the temporary dir can delete the probe.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return stopped;
}


} // namespace

// Lets Fault be used as a QTest data column type.
Q_DECLARE_METATYPE(Fault)

class TestDraftWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void layout_data();
    void layout();
    void styleRange_data();
    void styleRange();
    void newContent_data();
    void newContent();

    void carriedUnchanged();
    void segmentsWithoutLine();
    void rewriteAndRestore();
    void deepestDraftQtReads();
    void draftWithoutSourceTracks();
    void newIds();

    void backupName_data();
    void backupName();
    void backupImpossible();
    void longDraftName_data();
    void longDraftName();
    void writeFault_data();
    void writeFault();
    void refused_data();
    void refused();
    void folderRefusingNewFiles_data();
    void folderRefusingNewFiles();
    void inPlaceWriteBackFails();
};

void TestDraftWriter::init()
{
    // Runs before each test function and each of its data rows. It clears backups and blocking
    // files from earlier runs, so names such as Trip_draft_content_1.json and the "backup folder
    // absent" checks do not depend on test order.
    QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).removeRecursively();
}

void TestDraftWriter::layout_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");

    // Line 0 shows the JSON-form material "Hello", line 1 the rich-text "a>[Hello]<b>[World]<c".
    QTest::newRow("json, translation only") << 0 << "Bonjour" << 0 << "Bonjour" << "";
    // Layout 1 puts the original line, then a line feed, then the translation.
    QTest::newRow("json, below") << 0 << "Bonjour" << 1 << "Hello\nBonjour" << "";
    QTest::newRow("json, above") << 0 << "Bonjour" << 2 << "Bonjour\nHello" << "";
    // A layout value other than 0, 1 and 2 is expected to be written like 0: translation only.
    QTest::newRow("json, another value") << 0 << "Bonjour" << -1 << "Bonjour" << "";
    // With no French translation the text is written empty. With layout 1, the original line and
    // its line feed remain.
    QTest::newRow("json, no translation") << 0 << QString() << 0 << "" << "";
    QTest::newRow("json, below, no translation") << 0 << QString() << 1 << "Hello\n" << "";
    // In rich text, the first bracketed piece takes the whole new text and later pieces are
    // emptied. The original text for the expected value joins the pieces with a space: "Hello
    // World".
    QTest::newRow("rich, translation only") << 1 << "Salut" << 0 << "Salut" << "a>[Salut]<b>[]<c";
    QTest::newRow("rich, below") << 1 << "Salut" << 1 << "Hello World\nSalut" << "a>[Hello World\nSalut]<b>[]<c";
    QTest::newRow("rich, above") << 1 << "Salut" << 2 << "Salut\nHello World" << "a>[Salut\nHello World]<b>[]<c";
}

void TestDraftWriter::layout()
{
    QFETCH(int, line);
    QFETCH(QString, translation);
    QFETCH(int, layout);
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    My_video_subItem& item = entry.subtitles.subItems[line];
    item.translations.insert("de", "Hallo"); // not the current target
    // A null QString means no French entry at all, which differs from an empty translation.
    if (!translation.isNull())
        item.translations.insert("fr", translation);

    QVERIFY2(entry.draft.saveDraft(entry.subtitles, layout), qPrintable(entry.draft.errorString));

    // entry.draft.json stands for the original because the write must leave the draft as read,
    // which carriedUnchanged checks.
    const Added added = splitWritten(readJson(entry.draft_json_file), entry.draft.json);
    const QJsonObject source = entry.draft.tracks.at(0).segments.at(line).json;
    const QJsonObject material = added.materialOfSegment(addedSegmentAt(added, source));
    QVERIFY(!material.isEmpty());
    QTEST(Draft_Text(material).texts.value(0), "text");
    QFETCH(QString, content);
    // Rows with an empty content column do not check the raw content.
    if (!content.isEmpty())
        QCOMPARE(material["content"].toString(), content);
}

void TestDraftWriter::styleRange_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("styles");
    QTest::addColumn<int>("rangeEnd");

    // rangeEnd counts UTF-16 units: "Hello\nBonjour" is 5 + 1 + 7 = 13.
    QTest::newRow("Hello, line feed, Bonjour") << 0 << "Bonjour" << 1 << 1 << 13;
    // An empty text gives every style the range [0, 0].
    QTest::newRow("empty text") << 0 << "" << 0 << 1 << 0;
    // "Grüße 😀" is five letters, a space and one surrogate pair: 5 + 1 + 2 = 8 units.
    QTest::newRow("UTF-16 units") << 0 << "Grüße 😀" << 0 << 1 << 8;
    QTest::newRow("three styles alike") << 6 << "Trois" << 0 << 3 << 5;
    QTest::newRow("no styles gains an empty array") << 7 << "Salut" << 0 << 0 << 0;
}

void TestDraftWriter::styleRange()
{
    QFETCH(int, line);
    QFETCH(QString, translation);
    QFETCH(int, layout);
    QFETCH(int, styles);
    QFETCH(int, rangeEnd);
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    entry.subtitles.subItems[line].translations.insert("fr", translation);
    QVERIFY2(entry.draft.saveDraft(entry.subtitles, layout), qPrintable(entry.draft.errorString));

    const Added added = splitWritten(readJson(entry.draft_json_file), entry.draft.json);
    const QJsonObject source = entry.draft.tracks.at(0).segments.at(line).json;
    const QJsonObject inner = innerContent(added.materialOfSegment(addedSegmentAt(added, source)));
    // Checked apart from the size, because a missing member would also have size 0.
    QVERIFY(inner["styles"].isArray());
    const QJsonArray styleArray = inner["styles"].toArray();
    QCOMPARE(styleArray.size(), styles);
    for (const QJsonValue& style : styleArray)
        QCOMPARE(style["range"].toArray(), QJsonArray({ 0, rangeEnd }));
}

void TestDraftWriter::newContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Later bracketed pieces are emptied; their markup between pieces stays.
    QTest::newRow("rich, later pieces emptied") << "a>[Hello]<b>[World]<c" << "Hi" << "a>[Hi]<b>[]<c";
    QTest::newRow("rich, only the piece changes") << "x1>[1]<y" << "2" << "x1>[2]<y";
    QTest::newRow("rich, empty piece") << "a>[]<b" << "Hi" << "a>[Hi]<b";
    // A piece may span a line feed and is replaced whole.
    QTest::newRow("rich, piece over a line feed") << "<s>[one\ntwo]</s>tail" << "3" << "<s>[3]</s>tail";
    // Content with no bracketed piece is kept unchanged.
    QTest::newRow("rich, no piece") << "plain words" << "Hi" << "plain words";
    // The JSON form is written again compactly with keys in QJsonDocument's sorted order. Every
    // style's range is set to [0, 5] for "Hello". The non-object style 4 becomes an object holding
    // only the range.
    QTest::newRow("json, rewritten compactly")
        << "{ \"x\": [1, 2],\n  \"styles\": [ {\"range\": [0, 9], \"bold\": true}, 4 ], \"text\": \"Bye\" }" << "Hello"
        << R"({"styles":[{"bold":true,"range":[0,5]},{"range":[0,5]}],"text":"Hello","x":[1,2]})";
    // A JSON form with no styles gains an empty styles array.
    QTest::newRow("json, no styles") << R"({"text":"Bye"})" << "Hello" << R"({"styles":[],"text":"Hello"})";
    // Content that starts like JSON but does not parse is returned unchanged.
    QTest::newRow("json, not JSON") << R"({"text":)" << "Hello" << R"({"text":)";
}

void TestDraftWriter::newContent()
{
    QFETCH(QString, content);
    QFETCH(QString, text);
    // Only rows whose content starts with a brace and fails to parse expect the debug message.
    if (content.startsWith('{') && QJsonDocument::fromJson(content.toUtf8()).isNull()) {
        // Said once when the material is read, once when it is rewritten.
        QTest::ignoreMessage(QtDebugMsg, "无效的JSON字符串");
        QTest::ignoreMessage(QtDebugMsg, "无效的JSON字符串");
    }

    // The extra members let the last comparison show that only "content" changes.
    const QJsonObject material { { "content", content }, { "id", "M" }, { "font_size", 5.0 } };
    const QJsonObject result = Draft_Text(material).get_content_from_tr(text);
    QTEST(result["content"].toString(), "expected");
    QCOMPARE(without(result, { "content" }), without(material, { "content" }));
}

void TestDraftWriter::carriedUnchanged()
{
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    for (My_video_subItem& item : entry.subtitles.subItems)
        item.translations.insert("fr", "fr:" + item.rawText);
    const QJsonObject original = entry.draft.json;
    const qsizetype textCount = entry.draft.texts.size();

    QVERIFY2(entry.draft.saveDraft(entry.subtitles, TranslationBelow), qPrintable(entry.draft.errorString));
    // A successful write also leaves errorString empty.
    QVERIFY(entry.draft.errorString.isEmpty());

    // Every member at every level of the original is in the file as it was.
    const Added added = splitWritten(readJson(entry.draft_json_file), original);
    QCOMPARE(added.rest, original);

    // One added track per source text track, after all others; one segment and one
    // material per source segment that has a line (the one without a material has none).
    QCOMPARE(added.tracks.size(), 2);
    // Seven segments on the first added track and one on the second, each with its own material.
    QCOMPARE(added.materials.size(), 8);
    QStringList seenMaterials;
    for (qsizetype t = 0; t < added.tracks.size(); ++t) {
        const Draft_track& source = entry.draft.tracks.at(t);
        const QJsonObject track = added.tracks.at(t).toObject();
        QCOMPARE(without(track, { "id", "segments" }), without(source.json, { "id", "segments" }));
        const QJsonArray segments = track["segments"].toArray();
        // The first added track is matched against the first source track, and so on, in order.
        QCOMPARE(segments.size(), t == 0 ? 7 : 1);
        qsizetype s = 0;
        for (const Draft_segment_text& sourceSegment : source.segments) {
            // Segments whose material is not among the texts are skipped, and s advances only over
            // written segments.
            if (entry.draft.get_Text_fromId(sourceSegment.material_id).id.isEmpty())
                continue;
            const QJsonObject segment = segments.at(s++).toObject();
            QCOMPARE(without(segment, { "id", "material_id" }), without(sourceSegment.json, { "id", "material_id" }));

            const QJsonObject material = added.materialOfSegment(segment);
            const Draft_Text sourceMaterial = entry.draft.get_Text_fromId(sourceSegment.material_id);
            QCOMPARE(without(material, { "id", "content" }), without(sourceMaterial.json, { "id", "content" }));
            seenMaterials << material["id"].toString();

            const My_video_subItem* line = entry.subtitles.itemOfUuid(sourceSegment.material_id);
            // TranslationBelow: the original line, a line feed, then the translation.
            const QString text = line->rawText + "\nfr:" + line->rawText;
            if (sourceMaterial.content.startsWith('{')) {
                const QJsonObject inner = innerContent(material);
                const QJsonObject sourceInner = innerContent(sourceMaterial.json);
                QCOMPARE(inner["text"].toString(), text);
                // Inside JSON-form content only "text" and the styles' ranges may differ from the
                // source.
                QCOMPARE(without(inner, { "text", "styles" }), without(sourceInner, { "text", "styles" }));
                const QJsonArray styles = inner["styles"].toArray();
                const QJsonArray sourceStyles = sourceInner["styles"].toArray();
                QCOMPARE(styles.size(), sourceStyles.size());
                for (qsizetype i = 0; i < styles.size(); ++i)
                    QCOMPARE(without(styles.at(i).toObject(), { "range" }), without(sourceStyles.at(i).toObject(), { "range" }));
            } else if (sourceMaterial.texts.isEmpty()) {
                // Rich content with no bracketed piece stays as in the source.
                QCOMPARE(material["content"], sourceMaterial.json["content"]); // nothing to replace
            } else {
                QCOMPARE(Draft_Text(material).texts.value(0), text);
            }
        }
    }
    // As many materials were reached through segments as were added.
    QCOMPARE(seenMaterials.size(), added.materials.size());

    // The draft as read stays as read.
    QCOMPARE(entry.draft.json, original);
    QCOMPARE(entry.draft.texts.size(), textCount);
    QCOMPARE(entry.draft.tracks.size(), 2);
}

void TestDraftWriter::segmentsWithoutLine()
{
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    // The user deleted the line of "Hi" and added a line of their own.
    entry.subtitles.subItems.removeAt(entry.subtitles.indexOfUuid("M-NOSTYLE"));
    // A line with no source segment gets no added segment.
    entry.subtitles.subItems.append(My_video_subItem(0, 1000, "new line"));
    QVERIFY(entry.draft.saveDraft(entry.subtitles, OnlyTranslation));

    const Added added = splitWritten(readJson(entry.draft_json_file), entry.draft.json);
    // Six, not seven: the segment whose line was removed is not copied.
    QCOMPARE(added.tracks.at(0)["segments"].toArray().size(), 6);
    QCOMPARE(added.tracks.at(1)["segments"].toArray().size(), 1);
    // Seven materials: six on the first added track and one on the second.
    QCOMPARE(added.materials.size(), 7);
    for (const QJsonValue& material : added.materials)
        QVERIFY(Draft_Text(material.toObject()).texts != QStringList { "Hi" });
}

void TestDraftWriter::rewriteAndRestore()
{
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    const QByteArray originalBytes = readBytes(entry.draft_json_file);
    entry.subtitles.subItems[0].translations.insert("fr", "Bonjour");

    QVERIFY(entry.draft.saveDraft(entry.subtitles, OnlyTranslation));
    const QByteArray firstWrite = readBytes(entry.draft_json_file);
    entry.subtitles.subItems[0].translations.insert("fr", "Salut");
    // The second write uses a different layout and translation, so its result can be told apart
    // from the first.
    QVERIFY(entry.draft.saveDraft(entry.subtitles, TranslationAbove));

    // One set of added tracks: those of the last write.
    const Added added = splitWritten(readJson(entry.draft_json_file), entry.draft.json);
    // The counts of a single write: the second write replaced the first write's added tracks
    // instead of appending more.
    QCOMPARE(added.tracks.size(), 2);
    QCOMPARE(added.materials.size(), 8);
    const QJsonObject first = added.materialOfSegment(added.tracks.at(0)["segments"][0].toObject());
    // TranslationAbove puts the translation first.
    QCOMPARE(innerContent(first)["text"].toString(), "Salut\nHello");

    // Each write backed up the file as it was just before; the restore makes no backup.
    QVERIFY(entry.draft.saveRawDraft());
    QCOMPARE(readJson(entry.draft_json_file), entry.draft.json);
    const QDir backups(backupFolder());
    // The first write took the plain name, so the second write's backup took _1.
    QCOMPARE(backups.entryList(QDir::Files, QDir::Name), QStringList({ "Trip_draft_content.json", "Trip_draft_content_1.json" }));
    QCOMPARE(readBytes(backups.filePath("Trip_draft_content.json")), originalBytes);
    // The second backup holds the file as the first write left it.
    QCOMPARE(readBytes(backups.filePath("Trip_draft_content_1.json")), firstWrite);
}

// A draft as deep as Qt reads: its segment holds a member that nests to the limit, so the
// segment the writer adds for the translation nests as deep.
void TestDraftWriter::deepestDraftQtReads()
{
    // The root, "tracks", the track, "segments" and the segment come before the member.
    const auto draftWithMember = [](const QJsonValue& member) {
        const QJsonObject segment { { "id", "S" }, { "material_id", "M" }, { "member", member } };
        const QJsonObject material { { "id", "M" }, { "content", R"({"text":"Hello"})" } };
        return QJsonObject {
            { "materials", QJsonObject { { "texts", QJsonArray { material } } } },
            { "tracks", QJsonArray { QJsonObject { { "type", "text" }, { "id", "T" }, { "segments", QJsonArray { segment } } } } },
        };
    };
    QTemporaryDir dir;
    // Each call writes its root as draft_content.json in the same dir, replacing the previous one.
    const auto entryFor = [&dir](const QJsonObject& root) {
        DraftsInfo entry;
        entry.setFromJson(QJsonObject { { "draft_name", "Trip" },
                                        { "draft_json_file", writeContent(dir.path(), "draft_content.json", root) } });
        return entry;
    };
    // One level more does not read.
    DraftsInfo tooDeep = entryFor(draftWithMember(nestedJson(QtJsonDepthLimit - 4)));
    QVERIFY(!tooDeep.readDraft());

    // The deepest member that still reads.
    const QJsonValue member = nestedJson(QtJsonDepthLimit - 5);
    const QJsonObject root = draftWithMember(member);
    DraftsInfo entry = entryFor(root);
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));
    entry.subtitles.setTranslate_languages("fr");
    entry.subtitles.subItems[0].translations.insert("fr", "Bonjour");
    QVERIFY2(entry.draft.saveDraft(entry.subtitles, OnlyTranslation), qPrintable(entry.draft.errorString));

    const QJsonArray tracks = readJson(entry.draft_json_file).value("tracks").toArray();
    QCOMPARE(tracks.size(), 2);
    // The original track is written unchanged, and the added track copies the segment's deep
    // member.
    QCOMPARE(tracks.at(0), root.value("tracks")[0]);
    QCOMPARE(tracks.at(1)["segments"][0]["member"], member);
    QVERIFY(entry.draft.saveRawDraft());
    // The restore writes the root back exactly, deep member included.
    QCOMPARE(readJson(entry.draft_json_file), root);
}

void TestDraftWriter::draftWithoutSourceTracks()
{
    QTemporaryDir dir;
    Draft draft;
    // Read through Draft directly. draftName is set by hand because the backup name is built from
    // it.
    QVERIFY(draft.readFile(copyFixture("no_text_track.json", dir.path())));
    draft.draftName = "Trip";
    My_video_subORC document;
    document.setTranslate_languages("fr");
    // An empty document over a draft with no text track still saves. The written file equals the
    // draft as read.
    QVERIFY(draft.saveDraft(document, OnlyTranslation));
    QCOMPARE(readJson(draft.filePath), draft.json);
    // copyFixture without a new name keeps the fixture's file name, so the backup is named after
    // it.
    QVERIFY(QFile::exists(QDir(backupFolder()).filePath("Trip_no_text_track.json")));
}

void TestDraftWriter::newIds()
{
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    QVERIFY(entry.draft.saveDraft(entry.subtitles, OnlyTranslation));
    const Added added = splitWritten(readJson(entry.draft_json_file), entry.draft.json);

    QStringList ids;
    for (const QJsonValue& track : added.tracks) {
        ids << track["id"].toString();
        for (const QJsonValue& segment : track["segments"].toArray())
            ids << segment["id"].toString();
    }
    for (const QJsonValue& material : added.materials)
        ids << material["id"].toString();
    // Two tracks, eight segments and eight materials: 18 new ids.
    QCOMPARE(ids.size(), 2 + 8 + 8);

    // The ids of the original's text materials, tracks and segments, none of which a new id may
    // repeat.
    QSet<QString> existing;
    for (const Draft_Text& text : std::as_const(entry.draft.texts))
        existing << text.id;
    for (const QJsonValue& track : entry.draft.json["tracks"].toArray()) {
        existing << track["id"].toString();
        for (const QJsonValue& segment : track["segments"].toArray())
            existing << segment["id"].toString();
    }
    for (const QString& id : std::as_const(ids)) {
        QVERIFY2(isNewId(id), qPrintable(id));
        QVERIFY(!existing.contains(id));
    }
    // Equal sizes mean no two new ids are the same.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    // Checks the generator itself against the same form.
    QVERIFY(isNewId(Draft::generateUpperCaseUuid()));
}

void TestDraftWriter::backupName_data()
{
    QTest::addColumn<QString>("draftName");
    QTest::addColumn<QString>("contentName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("backup");

    // With nothing there, the plain name is used.
    QTest::newRow("first") << "Trip" << "draft_content.json" << QStringList {} << "Trip_draft_content.json";
    // With the plain name and _1 both taken, the next number is used.
    QTest::newRow("two taken") << "Trip" << "draft_content.json"
                               << QStringList { "Trip_draft_content.json", "Trip_draft_content_1.json" }
                               << "Trip_draft_content_2.json";
    // The plain name is chosen when it is free, whatever numbered names exist.
    QTest::newRow("only _1 taken") << "Trip" << "draft_content.json" << QStringList { "Trip_draft_content_1.json" }
                                   << "Trip_draft_content.json";
    // The base name runs up to the first dot and the suffix is after the last dot:
    // "draft.content.json" gives "Trip_draft.json".
    QTest::newRow("base name up to the first dot") << "Trip" << "draft.content.json" << QStringList {} << "Trip_draft.json";
    // A content file with no suffix leaves the backup name ending in a bare dot.
    QTest::newRow("no suffix") << "Trip" << "draft_content" << QStringList {} << "Trip_draft_content.";
    // Slashes and backslashes become underscores: "../a/b\\c" gives ".._a_b_c".
    QTest::newRow("separators in the name") << "../a/b\\c" << "draft_content.json" << QStringList {}
                                            << ".._a_b_c_draft_content.json";
    // Non-ASCII characters and spaces are kept.
    QTest::newRow("Chinese name") << "旅行 一" << "draft_content.json" << QStringList {} << "旅行 一_draft_content.json";
}

void TestDraftWriter::backupName()
{
    QFETCH(QString, draftName);
    QFETCH(QString, contentName);
    QFETCH(QStringList, existing);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(backupFolder()));
    const QDir backups(backupFolder());
    for (const QString& name : std::as_const(existing))
        QVERIFY(QFile(backups.filePath(name)).open(QIODevice::WriteOnly));

    Draft draft;
    QVERIFY(draft.readFile(copyFixture("draft_content.json", dir.path(), contentName)));
    draft.draftName = draftName;
    const QByteArray before = readBytes(draft.filePath);
    QVERIFY2(draft.backupDraft(), qPrintable(draft.errorString));

    QFETCH(QString, backup);
    QCOMPARE(readBytes(backups.filePath(backup)), before);
    // Exactly one new file appears, Hidden included so that no stray file goes uncounted.
    QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden).size(), existing.size() + 1);
    for (const QString& name : std::as_const(existing))
        QCOMPARE(QFileInfo(backups.filePath(name)).size(), 0);
}

void TestDraftWriter::backupImpossible()
{
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    const QByteArray before = readBytes(entry.draft_json_file);
    QVERIFY(blockBackupFolder());

    // The write fails before touching the content file.
    QVERIFY(!entry.draft.saveDraft(entry.subtitles, OnlyTranslation));
    // A file stands where the folder must be: the system's reason follows the path.
    QCOMPARE(entry.draft.errorString,
             "无法备份草稿:" + QDir(backupFolder()).filePath("Trip_draft_content.json") + "\n" + systemReason(ENOTDIR));
    QCOMPARE(readBytes(entry.draft_json_file), before);

    // The restore needs no backup.
    QVERIFY(entry.draft.saveRawDraft());
}

void TestDraftWriter::longDraftName_data()
{
    QTest::addColumn<QString>("draftName");
    QTest::addColumn<int>("keptFirst");    // UTF-16 units of the name in the first backup's name
    QTest::addColumn<int>("keptNumbered"); // the same for the backups numbered _1 and _2

    // "_draft_content.json" takes 19 of the 255 bytes, "_1" two more.
    const QString cjk = QStringLiteral("旅");      // 3 bytes
    const QString emoji = QStringLiteral("😀");    // 4 bytes, a surrogate pair
    // 255 − 19 leaves 236 bytes, and 236 / 3 keeps 78 whole characters (234 bytes). Numbered names
    // leave 234 bytes, which is again 78.
    QTest::newRow("80 CJK characters") << cjk.repeated(80) << 78 << 78;
    QTest::newRow("200 CJK characters") << cjk.repeated(200) << 78 << 78;
    QTest::newRow("78 CJK characters fit") << cjk.repeated(78) << 78 << 78;
    // 236 / 4 keeps 59 emoji, which is 118 UTF-16 units. Numbered names leave 234 bytes: 58 emoji,
    // 116 units.
    QTest::newRow("emoji") << emoji.repeated(70) << 2 * 59 << 2 * 58;
    // "ab" takes two bytes. 234 bytes are left for the first name and 232 for numbered names, and
    // both keep 58 emoji.
    QTest::newRow("emoji cut after a two-byte start") << "ab" + emoji.repeated(70) << 2 + 2 * 58 << 2 + 2 * 58;
    // 236 + 19 is exactly 255 bytes, so the first name is kept whole. Numbered names lose the two
    // bytes taken by "_1".
    QTest::newRow("exactly 255 bytes, then shortened") << QString(236, 'x') << 236 << 234;
}

void TestDraftWriter::longDraftName()
{
    QFETCH(QString, draftName);
    QFETCH(int, keptFirst);
    QFETCH(int, keptNumbered);
    QTemporaryDir dir;
    DraftsInfo entry = readFixtureDraft(dir.path());
    // Set on the draft itself, because the backup name is built from draft.draftName.
    entry.draft.draftName = draftName;
    const QByteArray before = readBytes(entry.draft_json_file);

    // The first write goes through with its backup; the next two backups are numbered.
    QVERIFY2(entry.draft.saveDraft(entry.subtitles, OnlyTranslation), qPrintable(entry.draft.errorString));
    QVERIFY2(entry.draft.backupDraft(), qPrintable(entry.draft.errorString));
    QVERIFY2(entry.draft.backupDraft(), qPrintable(entry.draft.errorString));

    const QStringList expected { draftName.left(keptFirst) + "_draft_content.json",
                                 draftName.left(keptNumbered) + "_draft_content_1.json",
                                 draftName.left(keptNumbered) + "_draft_content_2.json" };
    const QDir backups(backupFolder());
    QStringList found = backups.entryList(QDir::Files | QDir::Hidden);
    QStringList sorted = expected;
    found.sort();
    sorted.sort();
    QCOMPARE(found, sorted);
    for (const QString& name : expected) {
        // encodeName gives the name's bytes on disk, which must fit the 255-byte limit.
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        // Cutting a surrogate pair in half would not survive the UTF-8 round trip.
        QVERIFY2(QString::fromUtf8(name.toUtf8()) == name, "a character was split");
    }
    QCOMPARE(readBytes(backups.filePath(expected.at(0))), before);
}

void TestDraftWriter::writeFault_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("errorNumber"); // the system's reason, on the line after the path

    // EACCES: the file is read-only for its owner.
    QTest::newRow("read-only file") << Fault::ReadOnlyFile << false << EACCES;
    QTest::newRow("read-only file, restore") << Fault::ReadOnlyFile << true << EACCES;
    // ENOTDIR: the content file's folder is now a file.
    QTest::newRow("folder replaced by a file, restore") << Fault::FolderReplacedByFile << true << ENOTDIR;
    // EFBIG comes from the file size limit set during the save.
    QTest::newRow("write cut short") << Fault::WriteCutShort << false << EFBIG;
    QTest::newRow("write cut short, restore") << Fault::WriteCutShort << true << EFBIG;
}

void TestDraftWriter::writeFault()
{
    QFETCH(Fault, fault);
    QFETCH(bool, raw);
    // Root ignores permission bits, so the read-only rows would not fail.
    if (fault == Fault::ReadOnlyFile && !permissionsApply())
        QSKIP("permissions do not stop this user");
#ifndef Q_OS_UNIX
    if (fault == Fault::WriteCutShort)
        QSKIP("needs a file size limit");
#endif

    TranslatedDraft trip;
    Draft& draft = trip.entry.draft;
    // Where the original bytes must still be after the failed save.
    QString keptAt = trip.path;

    bool saved = true;
    switch (fault) {
    case Fault::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(trip.path, QFile::ReadOwner));
        break;
    case Fault::FolderReplacedByFile:
        // The folder is moved aside and a file takes its name. The original bytes then live under
        // the moved folder.
        QVERIFY(QDir().rename(trip.folder, trip.folder + ".moved"));
        QVERIFY(QFile(trip.folder).open(QIODevice::WriteOnly));
        keptAt = trip.folder + ".moved/draft_content.json";
        break;
    case Fault::WriteCutShort:
        break;
    }
    {
#ifdef Q_OS_UNIX
        // The backup (a copy of the file) fits, the longer new content does not.
        std::optional<FileSizeLimit> limit;
        if (fault == Fault::WriteCutShort)
            limit.emplace(trip.before.size() + 1000);
#endif
        // The limit ends with this scope, so the checks below read and list files without it.
        saved = raw ? draft.saveRawDraft() : draft.saveDraft(trip.entry.subtitles, TranslationBelow);
    }

    QVERIFY(!saved);
    QFETCH(int, errorNumber);
    // The prefix, the content path, a line feed, then the system's text for the error number.
    QCOMPARE(draft.errorString, "无法保存文件:" + trip.path + "\n" + systemReason(errorNumber));
    QCOMPARE(readBytes(keptAt), trip.before);
    // No temporary or partial file is left beside the content file.
    QCOMPARE(QDir(QFileInfo(keptAt).path()).entryList(QDir::Files | QDir::Hidden), QStringList { "draft_content.json" });
    // A failed write of translations still made its backup first.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), raw ? 0 : 1);
}

void TestDraftWriter::refused_data()
{
    QTest::addColumn<bool>("neverRead");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("error");

    // An entry never read has no path, so the message is the bare prefix.
    QTest::newRow("never read") << true << false << "无法保存文件:";
    QTest::newRow("never read, restore") << true << true << "无法保存文件:";
    // Read, but with its target languages cleared after the read.
    QTest::newRow("no target language") << false << false << "错误:没有选择目标语言";
}

void TestDraftWriter::refused()
{
    QFETCH(bool, neverRead);
    QFETCH(bool, raw);
    QTemporaryDir dir;
    DraftsInfo entry;
    if (!neverRead) {
        entry = readFixtureDraft(dir.path());
        entry.subtitles.translate_languages.clear();
    }
    const QByteArray before = readBytes(entry.draft_json_file);

    QVERIFY(!(raw ? entry.draft.saveRawDraft() : entry.draft.saveDraft(entry.subtitles, OnlyTranslation)));
    QTEST(entry.draft.errorString, "error");
    QCOMPARE(readBytes(entry.draft_json_file), before);
    // A refused write does not even create the backup folder.
    QVERIFY(!QDir(backupFolder()).exists());
}

void TestDraftWriter::folderRefusingNewFiles_data()
{
    QTest::addColumn<bool>("backupRefused");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("roomBeyondFile"); // -1: no size limit

    // With no size limit, both saves must succeed in place.
    QTest::newRow("written in place") << false << false << -1;
    QTest::newRow("restore, in place") << false << true << -1;
    // The new content, larger (the restore's too: it is indented more deeply than the
    // fixture), stops at the limit; the previous bytes fit back.
    QTest::newRow("in place, cut short at the old size") << false << false << 0;
    QTest::newRow("in place, cut short a little above it") << false << false << 1000;
    QTest::newRow("restore in place, cut short at the old size") << false << true << 0;
    QTest::newRow("restore in place, cut short a little above it") << false << true << 1000;
    // With backups blocked, the translation write must change nothing.
    QTest::newRow("no backup, nothing written") << true << false << -1;
}

// A content file that may be written in a folder where no new file may be made, as the
// editors' folders sometimes are for an ordinary user.
void TestDraftWriter::folderRefusingNewFiles()
{
    QFETCH(bool, backupRefused);
    QFETCH(bool, raw);
    QFETCH(int, roomBeyondFile);
    if (!permissionsApply())
        QSKIP("permissions do not stop this user: the folder cannot refuse new files");
#ifndef Q_OS_UNIX
    if (roomBeyondFile >= 0)
        QSKIP("needs a file size limit");
#endif

    TranslatedDraft trip;
    Draft& draft = trip.entry.draft;
    if (backupRefused)
        QVERIFY(blockBackupFolder());

    // Locked only after TranslatedDraft has read the draft and taken its bytes.
    const NewFilesRefused refused(trip.folder);
    QVERIFY(refused.isRefused());
    bool saved = false;
    {
#ifdef Q_OS_UNIX
        std::optional<FileSizeLimit> limit;
        if (roomBeyondFile >= 0)
            limit.emplace(trip.before.size() + roomBeyondFile);
#endif
        saved = raw ? draft.saveRawDraft() : draft.saveDraft(trip.entry.subtitles, TranslationBelow);
    }

    // Whatever the outcome, nothing new appears in the locked folder.
    QCOMPARE(QDir(trip.folder).entryList(QDir::Files | QDir::Hidden), QStringList { "draft_content.json" });
    if (backupRefused) {
        QVERIFY(!saved);
        QVERIFY(draft.errorString.startsWith("无法备份草稿:"));
        QCOMPARE(readBytes(trip.path), trip.before);
        return;
    }
    // A translation write backs up the draft as it was, whatever became of the file.
    if (raw)
        QVERIFY(!QDir(backupFolder()).exists());
    else
        QCOMPARE(readBytes(QDir(backupFolder()).filePath("Trip_draft_content.json")), trip.before);
    if (roomBeyondFile >= 0) {
        QVERIFY(!saved);
        QCOMPARE(readBytes(trip.path), trip.before);
        // The message adds that the draft is unchanged, with EFBIG: the previous bytes were
        // written back in place.
        QCOMPARE(draft.errorString, "无法保存文件:" + trip.path + "\n草稿未改动：" + systemReason(EFBIG));
        return;
    }
    if (raw) {
        QVERIFY2(saved, qPrintable(draft.errorString));
        QCOMPARE(readJson(trip.path), draft.json);
        return;
    }
    QVERIFY2(saved, qPrintable(draft.errorString));
    const Added added = splitWritten(readJson(trip.path), draft.json);
    QCOMPARE(added.rest, draft.json);
    QCOMPARE(added.tracks.size(), 2);
    const QJsonObject source = draft.tracks.at(0).segments.at(0).json;
    QCOMPARE(Draft_Text(added.materialOfSegment(addedSegmentAt(added, source))).texts.value(0), "Hello\nBonjour");
}

// In a folder that refuses new files, a restore that fails where not even the file's
// previous bytes fit back: the draft may be damaged, and the error names the backup that
// the translation write made. The restore mends it once there is room.
void TestDraftWriter::inPlaceWriteBackFails()
{
    if (!permissionsApply())
        QSKIP("permissions do not stop this user: the folder cannot refuse new files");
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    TranslatedDraft trip;
    Draft& draft = trip.entry.draft;
    const NewFilesRefused refused(trip.folder);
    QVERIFY(refused.isRefused());
    // Written in place. This also leaves the backup that the later error names.
    const bool translated = draft.saveDraft(trip.entry.subtitles, TranslationBelow);
    bool restored = true;
    {
        // Half the original size: neither the restore's content nor the file's previous bytes fit.
        FileSizeLimit limit(trip.before.size() / 2);
        restored = draft.saveRawDraft();
    }
    const QString damagedError = draft.errorString;
    // With the limit gone, the same call succeeds.
    const bool restoredLater = draft.saveRawDraft();

    QVERIFY(translated);
    QVERIFY(!restored);
    const QString backup = QDir(backupFolder()).filePath("Trip_draft_content.json");
    // The prefix, the path, a line feed, the damage note with EFBIG, a line feed, then the
    // backup's path.
    QCOMPARE(damagedError, "无法保存文件:" + trip.path + "\n草稿可能已损坏：" + systemReason(EFBIG) + "\n备份在：" + backup);
    QCOMPARE(readBytes(backup), trip.before);
    QVERIFY2(restoredLater, qPrintable(draft.errorString));
    QCOMPARE(readJson(trip.path), draft.json);
#endif
}

QUILLCAST_TEST_MAIN(TestDraftWriter)
#include "tst_draftwriter.moc"
