/*
 * Tests how drafts are read. DraftsInfo::setFromJson reads an index element. Draft_Text parses a
 * material's content, either as JSON with a text member or as rich text split into pieces.
 * DraftsInfo::readDraft loads a content file through Draft and turns each source text track's
 * segments into subtitle lines with millisecond times. The failure cases check the error messages
 * at both the Draft and DraftsInfo levels. They also check that a failed read leaves the entry
 * unread so a later read tries again, while a successful read is not repeated.
 */
#include "DraftTestFiles.h"
#include "DraftsInfo.h"
#include "QuillcastTestMain.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <limits>

using namespace DraftTestFiles;

namespace {

// A content file with one source text track of one segment, on the material "M".
QJsonObject oneSegmentDraft(const QJsonValue& targetTimerange)
{
    // The segment carries target_timerange only when a value is given, so passing Undefined tests
    // the missing case.
    QJsonObject segment { { "id", "S" }, { "material_id", "M" }, { "render_index", 1 } };
    if (!targetTimerange.isUndefined())
        segment.insert("target_timerange", targetTimerange);
    // The content uses the JSON form, whose text is "x".
    const QJsonObject material { { "id", "M" }, { "content", R"({"text":"x"})" } };
    return QJsonObject {
        { "materials", QJsonObject { { "texts", QJsonArray { material } } } },
        { "tracks", QJsonArray { QJsonObject { { "type", "text" }, { "id", "T" }, { "segments", QJsonArray { segment } } } } },
    };
}

// The entry is built through setFromJson, as an index element would be. The default name "Trip" is
// the one the failure cases expect to be kept.
DraftsInfo entryFor(const QString& contentPath, const QString& name = QStringLiteral("Trip"))
{
    DraftsInfo entry;
    entry.setFromJson(QJsonObject { { "draft_name", name }, { "draft_json_file", contentPath } });
    return entry;
}

} // namespace

class TestDraftReader : public QObject
{
    Q_OBJECT

private slots:
    void indexEntry_data();
    void indexEntry();

    void contentForm_data();
    void contentForm();

    void sourceTracks();
    void lines_data();
    void lines();
    void linesWithoutMaterials();
    void segmentTimes_data();
    void segmentTimes();
    void textLookup();
    void carriageReturns();

    void failure_data();
    void failure();
    void failedReadKeepsWhatWasRead();
    void rereadAfterFailure();
    void readOnlyOnce();

private:
    QTemporaryDir m_dir;
};

void TestDraftReader::indexEntry_data()
{
    // element is the position in the fixture's all_draft_store, and the expected values follow for
    // that element. Times are in microseconds.
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("jsonFile");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("modified");

    const QString base = QStringLiteral("/Users/u/Movies/JianyingPro/User Data/Projects/com.lveditor.draft");
    QTest::newRow("every member") << 0 << "Trip" << base + "/Trip/draft_content.json" << base + "/Trip/draft_cover.jpg"
                                  << qint64(73400320) << qint64(10000000) << qint64(1700000123456789);
    QTest::newRow("only a name") << 1 << "Only a name" << "" << "" << qint64(0) << qint64(0) << qint64(0);
    // 5.5 is not whole, "1024" is a string, 1e30 does not fit, 12 and null are not strings.
    QTest::newRow("values of other types") << 2 << "Odd values" << "" << "" << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("not an object") << 3 << "" << "" << "" << qint64(0) << qint64(0) << qint64(0);
    // A negative duration is kept as read.
    QTest::newRow("non-Latin name, negative duration")
        << 4 << "草稿 二" << base + "/草稿 二/draft_content.json" << "" << qint64(0) << qint64(-1) << qint64(0);
}

void TestDraftReader::indexEntry()
{
    QFETCH(int, element);
    const QJsonArray store = fixtureJson("root_meta_info.json").value("all_draft_store").toArray();
    // The rows cover exactly these five elements.
    QCOMPARE(store.size(), 5);

    DraftsInfo entry;
    entry.setFromJson(store.at(element).toObject());
    QTEST(entry.draft_name, "name");
    QTEST(entry.draft_json_file, "jsonFile");
    QTEST(entry.draft_cover, "cover");
    QTEST(entry.draft_timeline_materials_size, "size");
    QTEST(entry.tm_duration, "duration");
    QTEST(entry.tm_draft_modified, "modified");
    // Reading an index entry does not read its draft.
    QVERIFY(!entry.isRead);
    QVERIFY(entry.subtitles.subItems.isEmpty());
}

void TestDraftReader::contentForm_data()
{
    // Content starting with "{" is read as JSON and its text is used. Any other content is
    // searched for pieces between ">[" and "]<". debugLine is a debug message the row expects to
    // be printed.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("debugLine");

    QTest::newRow("json") << R"({"styles":[],"text":"Hi"})" << QStringList { "Hi" } << "";
    // A text that is not a string still gives one piece, which is empty.
    QTest::newRow("json, text not a string") << R"({"text":5})" << QStringList { "" } << "";
    // The leading space sends the content down the rich-text path, where it has no pieces.
    QTest::newRow("json after a space is rich text") << R"( {"text":"Hi"})" << QStringList {} << "";
    QTest::newRow("json that does not parse") << R"({"text":"Hi")" << QStringList {} << "无效的JSON字符串";
    QTest::newRow("json without text") << R"({"styles":[]})" << QStringList {} << "JSON中没有'text'字段";
    QTest::newRow("json nested 100,000 levels")
        << "{\"text\":\"Hi\",\"deep\":" + QString::fromLatin1(nestedArrays(99999)) + "}" << QStringList {}
        << "无效的JSON字符串";
    QTest::newRow("rich, two pieces") << "a>[Hello]<b>[World]<c" << QStringList { "Hello", "World" } << "";
    QTest::newRow("rich, piece over a line feed") << "<size=8.0>[one\ntwo]</size>" << QStringList { "one\ntwo" } << "";
    QTest::newRow("rich, empty piece") << "a>[]<b" << QStringList { "" } << "";
    // Matching is shortest-first. The first piece ends at the first "]<", so the stray "]<" after
    // b is not swallowed into it.
    QTest::newRow("rich, shortest match") << "a>[x]<b]<c>[y]<" << QStringList { "x", "y" } << "";
    QTest::newRow("rich, no piece") << "plain words [not] a piece" << QStringList {} << "";
    QTest::newRow("empty content") << "" << QStringList {} << "";
}

void TestDraftReader::contentForm()
{
    QFETCH(QString, content);
    QFETCH(QString, debugLine);
    // QTest fails the row if the expected debug line is not printed.
    if (!debugLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, debugLine.toUtf8().constData());

    const QJsonObject material { { "id", "M-1" }, { "content", content }, { "font_size", 5.0 } };
    const Draft_Text text(material);
    QCOMPARE(text.id, "M-1");
    QCOMPARE(text.content, content);
    QTEST(text.texts, "pieces");
    // The whole material object is kept, including members the reader does not use, such as
    // font_size.
    QCOMPARE(text.json, material);
}

void TestDraftReader::sourceTracks()
{
    DraftsInfo entry = entryFor(fixture("draft_content.json"));
    // QVERIFY2 prints the entry's error if the read fails.
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));

    // Hidden (attribute 1), "Text", video and audio tracks are not read; a missing
    // attribute counts as 0.
    QStringList ids;
    for (const Draft_track& track : std::as_const(entry.draft.tracks))
        ids << track.id;
    QCOMPARE(ids, QStringList({ "T-TEXT1", "T-TEXT2" }));
    QCOMPARE(entry.draft.tracks.at(0).segments.size(), 8);
    QCOMPARE(entry.draft.tracks.at(0).type, "text");

    // The nine materials become nine lines: eight segments in the first track and one in the
    // second.
    QCOMPARE(entry.draft.texts.size(), 9);
    QCOMPARE(entry.draft.filePath, fixture("draft_content.json"));
    QCOMPARE(entry.draft.draftName, "Trip");
    QCOMPARE(entry.draft.json, fixtureJson("draft_content.json"));
    QCOMPARE(entry.subtitles.subItems.size(), 9);
    QVERIFY(entry.isRead);
    QVERIFY(entry.errorString.isEmpty());
}

void TestDraftReader::lines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("uuid");

    // Milliseconds are the microsecond values divided and truncated: startMs = start/1000 and
    // endMs = (start+duration)/1000. The rich form joins its pieces with a space.
    QTest::newRow("json form, times truncated") << 0 << qint64(1500) << qint64(2500) << "Hello" << "M-HELLO";
    QTest::newRow("rich form, pieces joined") << 1 << qint64(3000) << qint64(4500) << "Hello World" << "M-RICH";
    QTest::newRow("second segment on one material") << 2 << qint64(5000) << qint64(5500) << "Hello" << "M-HELLO";
    // A segment whose material is not found still gives a line, with empty text and uuid.
    QTest::newRow("material missing") << 3 << qint64(6000) << qint64(7000) << "" << "";
    QTest::newRow("piece over a line feed") << 4 << qint64(7000) << qint64(8000) << "First line\nsecond line" << "M-RICH-LF";
    QTest::newRow("json after a space") << 5 << qint64(8000) << qint64(8400) << "" << "M-SPACE";
    QTest::newRow("three styles") << 6 << qint64(8500) << qint64(9000) << "Three styles" << "M-THREE";
    QTest::newRow("no styles") << 7 << qint64(9000) << qint64(9500) << "Hi" << "M-NOSTYLE";
    // The second source track's lines follow the first's, though they start earlier.
    QTest::newRow("second track, not sorted") << 8 << qint64(-1) << qint64(998) << "Second" << "M-SECOND";
}

void TestDraftReader::lines()
{
    QFETCH(int, line);
    DraftsInfo entry = entryFor(fixture("draft_content.json"));
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));

    const My_video_subItem& item = entry.subtitles.subItems.at(line);
    QTEST(item.startMs, "startMs");
    QTEST(item.endMs, "endMs");
    QTEST(item.rawText, "text");
    QTEST(item.uuid, "uuid");
    QVERIFY(item.translations.isEmpty());
}

void TestDraftReader::linesWithoutMaterials()
{
    DraftsInfo entry = entryFor(fixture("no_materials.json"));
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));
    QVERIFY(entry.draft.texts.isEmpty());
    // Without any materials, both segments still become lines.
    QCOMPARE(entry.subtitles.subItems.size(), 2);
    for (const My_video_subItem& item : std::as_const(entry.subtitles.subItems)) {
        QCOMPARE(item.rawText, "");
        QCOMPARE(item.uuid, "");
    }
    QCOMPARE(entry.subtitles.subItems.at(1).startMs, 1000);
    QCOMPARE(entry.subtitles.subItems.at(1).endMs, 2000);
}

void TestDraftReader::segmentTimes_data()
{
    QTest::addColumn<QJsonValue>("timerange");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");

    const auto range = [](const QJsonValue& start, const QJsonValue& duration) {
        return QJsonValue(QJsonObject { { "start", start }, { "duration", duration } });
    };
    const qint64 max = std::numeric_limits<qint64>::max();
    // 1500999/1000 = 1500, and (1500999+1000000)/1000 = 2500999/1000 = 2500.
    QTest::newRow("truncated") << range(1500999, 1000000) << qint64(1500999) << qint64(1000000) << qint64(1500) << qint64(2500);
    // Division truncates toward zero: -1500/1000 = -1, and (-1500+3000)/1000 = 1.
    QTest::newRow("negative start toward zero") << range(-1500, 3000) << qint64(-1500) << qint64(3000) << qint64(-1) << qint64(1);
    // With no duration the end equals the start: -1500/1000 = -1.
    QTest::newRow("negative, no duration") << range(-1500, 0) << qint64(-1500) << qint64(0) << qint64(-1) << qint64(-1);
    // 999/1000 = 0, and 1998/1000 = 1.
    QTest::newRow("below a millisecond") << range(999, 999) << qint64(999) << qint64(999) << qint64(0) << qint64(1);
    QTest::newRow("no timerange") << QJsonValue(QJsonValue::Undefined) << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    // A start that is not a whole number is read as 0, so the end is 2000/1000 = 2.
    QTest::newRow("not whole") << range(1500.5, 2000) << qint64(0) << qint64(2000) << qint64(0) << qint64(2);
    QTest::newRow("strings") << range("1000", "2000") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
    // max-10+1000 does not fit in 64 bits, and the expected end is max/1000, as if the sum stopped
    // at the largest qint64.
    QTest::newRow("sum past 64 bits") << range(QJsonValue(max - 10), 1000) << max - 10 << qint64(1000)
                                      << (max - 10) / 1000 << max / 1000;
}

void TestDraftReader::segmentTimes()
{
    QFETCH(QJsonValue, timerange);
    QTemporaryDir dir;
    // Each row writes its own content file into a fresh folder.
    DraftsInfo entry = entryFor(writeContent(dir.path(), "draft_content.json", oneSegmentDraft(timerange)));
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));

    const Draft_segment_text& segment = entry.draft.tracks.at(0).segments.at(0);
    QCOMPARE(segment.id, "S");
    QCOMPARE(segment.material_id, "M");
    QTEST(segment.start, "start");
    QTEST(segment.duration, "duration");
    QCOMPARE(entry.subtitles.subItems.size(), 1);
    QTEST(entry.subtitles.subItems.at(0).startMs, "startMs");
    QTEST(entry.subtitles.subItems.at(0).endMs, "endMs");
}

void TestDraftReader::textLookup()
{
    Draft draft;
    draft.json = QJsonObject { { "materials", QJsonObject { { "texts", QJsonArray {
        QJsonObject { { "id", "A" }, { "content", "x>[first]<" } },
        QJsonObject { { "id", "a" }, { "content", "x>[lower case]<" } },
        QJsonObject { { "id", "A" }, { "content", "x>[second]<" } },
    } } } } };
    // readGetInit fills texts from json only, so the tracks stay empty. Calling it twice leaves 3
    // texts, not 6.
    draft.readGetInit();
    draft.readGetInit(); // filling again starts afresh
    QCOMPARE(draft.texts.size(), 3);
    QVERIFY(draft.tracks.isEmpty());

    // Ids are case-sensitive, and when two materials share an id the first is returned.
    QCOMPARE(draft.get_Text_fromId("A").texts, QStringList { "first" });
    QCOMPARE(draft.get_Text_fromId("a").texts, QStringList { "lower case" });
    // An unknown id gives an empty Draft_Text.
    const Draft_Text none = draft.get_Text_fromId("B");
    QVERIFY(none.id.isEmpty() && none.content.isEmpty() && none.texts.isEmpty() && none.json.isEmpty());

    // A list changed by hand is still searched correctly.
    draft.texts.removeFirst();
    // Once the first "A" is removed, the second one is found. Lookup therefore searches the
    // current list.
    QCOMPARE(draft.get_Text_fromId("A").texts, QStringList { "second" });
}

void TestDraftReader::carriageReturns()
{
    // Read as text: a raw CR LF, even inside a string, arrives as a line feed.
    QTemporaryDir dir;
    const QString path = dir.filePath("draft_content.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written in binary mode, so the CR bytes reach the file as written.
    file.write("{\r\n\"materials\": {\"texts\": [{\"id\": \"M\", \"content\": \"a>[one\r\ntwo]<b\"}]},\r\n"
               "\"tracks\": [{\"type\": \"text\", \"segments\": [{\"material_id\": \"M\"}]}]\r\n}\r\n");
    file.close();

    DraftsInfo entry = entryFor(path);
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));
    QCOMPARE(entry.subtitles.subItems.at(0).rawText, "one\ntwo");
}

void TestDraftReader::failure_data()
{
    // draftError is Draft's message and entryError is the entry's. For file problems the entry's
    // message is the draft's with a prefix added. A missing text track is reported only by the
    // entry.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("draftError");
    QTest::addColumn<QString>("entryError");

    const QString missing = fixture("no_such_draft.json");
    QTest::newRow("cannot open") << missing << "无法打开文件:" + missing << "打开错误:无法打开文件:" + missing;
    QTest::newRow("no path") << "" << "无法打开文件:" << "打开错误:无法打开文件:";
    const QString notJson = fixture("not_json.json");
    QTest::newRow("not JSON") << notJson << "无法解析 JSON 数据:" + notJson << "打开错误:无法解析 JSON 数据:" + notJson;
    const QString array = fixture("array_root.json");
    QTest::newRow("root not an object") << array << "无法解析 JSON 数据:" + array << "打开错误:无法解析 JSON 数据:" + array;
    // A readable file without a source text track leaves the draft's error empty.
    QTest::newRow("no source text track") << fixture("no_text_track.json") << "" << "错误:没有文字轨道";

    const QString deep = m_dir.filePath("deep.json");
    QFile file(deep);
    // Written into m_dir, which outlives this data function.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"tracks\":" + nestedArrays(99999) + "}") > 0);
    file.close();
    QTest::newRow("nested 100,000 levels") << deep << "无法解析 JSON 数据:" + deep << "打开错误:无法解析 JSON 数据:" + deep;
}

void TestDraftReader::failure()
{
    QFETCH(QString, path);
    DraftsInfo entry = entryFor(path);
    // A second attempt gives the same result, so a failed read leaves nothing that changes the
    // next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!entry.readDraft());
        QTEST(entry.errorString, "entryError");
        QTEST(entry.draft.errorString, "draftError");
        QVERIFY(!entry.isRead);
        QVERIFY(entry.subtitles.subItems.isEmpty());
        // Named all the same, so that nothing made from this draft goes by an empty name.
        QCOMPARE(entry.draft.draftName, QString("Trip"));
    }
}

void TestDraftReader::failedReadKeepsWhatWasRead()
{
    Draft draft;
    QVERIFY(draft.readFile(fixture("draft_content.json")));
    // Copied so it can be compared after the failed reads.
    const QJsonObject json = draft.json;
    QVERIFY(!draft.readFile(fixture("not_json.json")));
    QVERIFY(!draft.readFile(fixture("no_such_draft.json")));

    // errorString holds the last failure, while the json, path, texts and tracks from the
    // successful read are all kept.
    QCOMPARE(draft.errorString, "无法打开文件:" + fixture("no_such_draft.json"));
    QCOMPARE(draft.json, json);
    QCOMPARE(draft.filePath, fixture("draft_content.json"));
    QCOMPARE(draft.texts.size(), 9);
    QCOMPARE(draft.tracks.size(), 2);
    QCOMPARE(draft.get_Text_fromId("M-SECOND").texts, QStringList { "Second" });
}

void TestDraftReader::rereadAfterFailure()
{
    QTemporaryDir dir;
    DraftsInfo entry = entryFor(copyFixture("no_text_track.json", dir.path(), "draft_content.json"));
    QVERIFY(!entry.readDraft());
    QCOMPARE(entry.errorString, "错误:没有文字轨道");

    // The user adds subtitles in the editor; the next opening reads the file again.
    copyFixture("draft_content.json", dir.path());
    // The same entry, read again after copying the full fixture over the file, now succeeds.
    QVERIFY2(entry.readDraft(), qPrintable(entry.errorString));
    QCOMPARE(entry.subtitles.subItems.size(), 9);
    QCOMPARE(entry.draft.texts.size(), 9);
    QCOMPARE(entry.draft.tracks.size(), 2);
}

void TestDraftReader::readOnlyOnce()
{
    QTemporaryDir dir;
    const QString path = copyFixture("draft_content.json", dir.path());
    DraftsInfo entry = entryFor(path);
    QVERIFY(entry.readDraft());
    entry.subtitles.setTranslate_languages("fr");
    entry.subtitles.subItems[0].translations.insert("fr", "Bonjour");

    // With the file gone, readDraft still succeeds without reading anything. The lines,
    // translations and languages set after the first read are kept.
    QVERIFY(QFile::remove(path));
    QVERIFY(entry.readDraft());
    QCOMPARE(entry.subtitles.subItems.size(), 9);
    QCOMPARE(entry.subtitles.subItems.at(0).translations.value("fr"), "Bonjour");
    QCOMPARE(entry.subtitles.translate_languages, QStringList { "fr" });
}

QUILLCAST_TEST_MAIN(TestDraftReader)
#include "tst_draftreader.moc"
