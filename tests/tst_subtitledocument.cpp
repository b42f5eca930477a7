/*
 * Tests the subtitle model. SRTQTime converts between a millisecond count and "HH:MM:SS,mmm" text
 * within one day. My_video_subORC is a document of My_video_subItem lines, each with a uuid and
 * per-language translations, plus a source language and an ordered list of target languages. The
 * tests cover how lines are looked up, how a target is chosen, the cost preview, and the JSON sent
 * to and read back from the translation service. The anonymous-namespace helpers build a document
 * from plain strings and parse JSON literals, so each data row fits on one line.
 */
#include "My_video_subORC.h"
#include "SRTQTime.h"

#include "QuillcastTestMain.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every line starts and ends at 0, since the tests that use this helper look only at texts,
// languages and order.
My_video_subORC documentOf(const QString& source, const QStringList& targets, const QStringList& texts)
{
    My_video_subORC document;
    document.sourceLanguage = source;
    document.translate_languages = targets;
    for (const QString& text : texts)
        document.subItems.append(My_video_subItem(0, 0, text));
    return document;
}

QJsonObject jsonObject(const char* json)
{
    // Invalid JSON, or JSON that is not an object, gives an empty QJsonObject rather than an
    // error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestSubtitleDocument : public QObject
{
    Q_OBJECT
private slots:
    void timeFromMilliseconds_data();
    void timeFromMilliseconds();
    void timeRoundTripsEveryCount();
    void timeFromText_data();
    void timeFromText();

    void lineIds();
    void lookupByUuid();

    void chooseTarget_data();
    void chooseTarget();

    void preview_data();
    void preview();

    void translationPayload_data();
    void translationPayload();
    void storeReply_data();
    void storeReply();
};

void TestSubtitleDocument::timeFromMilliseconds_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("midnight") << qint64(0) << "00:00:00,000";
    // 23*3600000 + 59*60000 + 59*1000 + 999 = 86399999 is the last value that formats; from
    // 86400000 on, the text is empty.
    QTest::newRow("last millisecond of the day") << qint64(86399999) << "23:59:59,999";
    // 3600000 + 2*60000 + 3*1000 + 4 = 3723004.
    QTest::newRow("1 h 2 min 3 s 4 ms") << qint64(3723004) << "01:02:03,004";
    QTest::newRow("24 hours") << qint64(86400000) << "";
    QTest::newRow("100 hours") << qint64(360000000) << "";
    QTest::newRow("negative") << qint64(-1) << "";
    // Must not wrap into a valid hour when the hour is narrowed to int.
    QTest::newRow("2^32 hours") << qint64(3600000) * (qint64(1) << 32) << "";
    // The most negative qint64 must also give a null time, not an overflowed valid one.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "";
}

void TestSubtitleDocument::timeFromMilliseconds()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    const SRTQTime time(ms);
    QCOMPARE(time.toString(SRTQTime::textFormat()), text);
    // An empty text and isNull must always agree.
    QCOMPARE(time.isNull(), text.isEmpty());
    // Times built from a count here have no QObject parent.
    QVERIFY(time.parent() == nullptr);
    if (!text.isEmpty())
        QCOMPARE(time.getAllms(), ms);
}

void TestSubtitleDocument::timeRoundTripsEveryCount()
{
    // A prime step samples every hour, minute, second and millisecond digit.
    for (qint64 ms = 0; ms < 86400000; ms += 997) {
        const SRTQTime time(ms);
        QVERIFY2(time.isValid(), qPrintable(QString::number(ms)));
        QCOMPARE(time.getAllms(), ms);
        SRTQTime parsed;
        // Every formatted value must parse back to the same count, so toString and fromSRTString
        // must agree on the format.
        QVERIFY(parsed.fromSRTString(time.toString(SRTQTime::textFormat())));
        QCOMPARE(parsed.getAllms(), ms);
    }
    // The loop's last value is 997*86659 = 86399023, so the last millisecond of the day is checked
    // here on its own.
    QCOMPARE(SRTQTime(qint64(86399999)).getAllms(), qint64(86399999));
}

void TestSubtitleDocument::timeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<qint64>("ms");

    // The time starts at 5 s; a failed parse keeps it.
    QTest::newRow("comma") << "00:01:02,003" << true << qint64(62003);
    QTest::newRow("last of the day") << "23:59:59,999" << true << qint64(86399999);
    // Only a comma may separate the milliseconds.
    QTest::newRow("point instead of comma") << "00:01:02.003" << false << qint64(5000);
    // Hours must be 0 to 23 and minutes 0 to 59.
    QTest::newRow("24 hours") << "24:00:00,000" << false << qint64(5000);
    QTest::newRow("minutes beyond 59") << "00:60:00,000" << false << qint64(5000);
    QTest::newRow("empty") << "" << false << qint64(5000);
    QTest::newRow("words") << "soon" << false << qint64(5000);
}

void TestSubtitleDocument::timeFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(qint64, ms);

    // Starting from 5000 rather than 0 shows that a failed parse leaves the value untouched
    // instead of resetting it.
    SRTQTime time(qint64(5000));
    QCOMPARE(time.fromSRTString(text), parses);
    QCOMPARE(time.getAllms(), ms);
}

void TestSubtitleDocument::lineIds()
{
    const My_video_subItem first;
    const My_video_subItem second(1000, 2000, QStringLiteral("Hi"));
    // 38 characters is the braced QUuid form: 36 plus two braces.
    QCOMPARE(first.uuid.size(), 38);
    QVERIFY(first.uuid.startsWith(u'{') && first.uuid.endsWith(u'}'));
    QVERIFY(!QUuid::fromString(first.uuid).isNull());
    QVERIFY(first.uuid != second.uuid);
    QCOMPARE(second.startMs, qint64(1000));
    QCOMPARE(second.endMs, qint64(2000));
    QCOMPARE(second.rawText, QStringLiteral("Hi"));
    QVERIFY(second.translations.isEmpty());

    // Copying keeps the uuid; only construction draws a new one.
    const My_video_subItem copy = second;
    QCOMPARE(copy.uuid, second.uuid);
}

void TestSubtitleDocument::lookupByUuid()
{
    My_video_subORC document = documentOf("auto", {}, { "a", "b", "c" });
    document.subItems[1].uuid = QStringLiteral("same");
    document.subItems[2].uuid = QStringLiteral("same");

    // With duplicate uuids the first line in order wins.
    QCOMPARE(document.indexOfUuid(QStringLiteral("same")), 1);
    // itemOfUuid returns a pointer into subItems, not a copy, so edits through it change the
    // document.
    QCOMPARE(document.itemOfUuid(QStringLiteral("same")), &document.subItems[1]);
    QCOMPARE(document.indexOfUuid(document.subItems[0].uuid), 0);
    // The uuid comparison is case-sensitive and a miss gives -1.
    QCOMPARE(document.indexOfUuid(QStringLiteral("SAME")), -1);
    QCOMPARE(document.itemOfUuid(QStringLiteral("missing")), nullptr);

    document.itemOfUuid(QStringLiteral("same"))->rawText = QStringLiteral("edited");
    QCOMPARE(document.subItems[1].rawText, QStringLiteral("edited"));
}

void TestSubtitleDocument::chooseTarget_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("after");

    // setTranslate_languages moves the code to the front and keeps the rest in their order; a code
    // not yet listed is added at the front.
    QTest::newRow("known code moves to the front") << QStringList { "en", "ja" } << "ja" << QStringList { "ja", "en" };
    QTest::newRow("new code goes first") << QStringList { "en", "ja" } << "ko" << QStringList { "ko", "en", "ja" };
    QTest::newRow("current target again") << QStringList { "en" } << "en" << QStringList { "en" };
    QTest::newRow("first target") << QStringList {} << "en" << QStringList { "en" };
    // The comparison is case-sensitive, so EN is added next to en.
    QTest::newRow("case matters") << QStringList { "en" } << "EN" << QStringList { "EN", "en" };
}

void TestSubtitleDocument::chooseTarget()
{
    QFETCH(QStringList, before);
    QFETCH(QString, code);
    QFETCH(QStringList, after);

    My_video_subORC document;
    document.translate_languages = before;
    document.setTranslate_languages(code);
    QCOMPARE(document.translate_languages, after);
}

void TestSubtitleDocument::preview_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("preview");

    // Each line adds its untrimmed length, the digit count of its index and 11: Hello gives 5+1+11
    // = 17 and World! gives 6+1+11 = 18, 35 in all. An unknown code such as xx is shown as
    // written.
    QTest::newRow("worked example") << "auto" << QStringList { "xx" } << QStringList { "Hello", "World!" }
                                    << "自动监测 -> xx\n原文字数统计: 35\n预估消耗积分: 0";
    // Ten single-digit indexes give 12 each, 120, and index 10 gives 13, for 133.
    QTest::newRow("eleven empty lines: a two-digit marker")
        << "auto" << QStringList { "xx" } << QStringList(11, QString())
        << "自动监测 -> xx\n原文字数统计: 133\n预估消耗积分: 1";
    // 10 * (10+1+11) = 220.
    QTest::newRow("ten lines of ten characters") << "auto" << QStringList { "xx" } << QStringList(10, "0123456789")
                                                 << "自动监测 -> xx\n原文字数统计: 220\n预估消耗积分: 2";
    QTest::newRow("untrimmed text counts") << "auto" << QStringList { "xx" } << QStringList { " a " }
                                           << "自动监测 -> xx\n原文字数统计: 15\n预估消耗积分: 0";
    // Only the first target is named; ja is ignored.
    QTest::newRow("names from the language table") << "zh" << QStringList { "en", "ja" } << QStringList { "你好" }
                                                   << "简体中文 -> 英语\n原文字数统计: 14\n预估消耗积分: 0";
    QTest::newRow("target but no lines") << "auto" << QStringList { "en" } << QStringList {}
                                         << "自动监测 -> 英语\n原文字数统计: 0\n预估消耗积分: 0";
    // With no target the preview is empty, even when there are lines.
    QTest::newRow("no target") << "auto" << QStringList {} << QStringList { "Hello" } << "";
}

void TestSubtitleDocument::preview()
{
    QFETCH(QString, source);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, texts);
    QFETCH(QString, preview);

    QCOMPARE(documentOf(source, targets, texts).getTranslateShowInfo(), preview);
}

void TestSubtitleDocument::translationPayload_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("payload");

    // Keys are line indexes as decimal strings and values are trimmed. Empty lines are kept, so
    // each index still matches its line.
    QTest::newRow("trimmed, empty line included") << QStringList { "  Hi \n", "" } << QByteArray(R"({"0":"Hi","1":""})");
    QTest::newRow("no lines") << QStringList {} << QByteArray("{}");
    // Trimming removes only the outer whitespace; the inner line feed stays.
    QTest::newRow("inner line feed stays") << QStringList { "\tA\nB\n\n" } << QByteArray(R"({"0":"A\nB"})");
    QTest::newRow("decimal keys")
        << QStringList { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k" }
        << QByteArray(R"({"0":"a","1":"b","2":"c","3":"d","4":"e","5":"f","6":"g","7":"h","8":"i","9":"j","10":"k"})");
}

void TestSubtitleDocument::translationPayload()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, payload);

    // Comparing as QJsonObject makes the key order of the literal irrelevant.
    QCOMPARE(documentOf("auto", { "en" }, texts).toTranslationText(), QJsonDocument::fromJson(payload).object());
}

void TestSubtitleDocument::storeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("ja");

    // Both lines hold an earlier ja translation "old" and an en translation "keep".
    QTest::newRow("every line answered") << QByteArray(R"({"0":"一","1":"二"})") << QStringList { "一", "二" };
    // Reply key i fills line i, and a line whose key is missing gets an empty text rather than
    // keeping "old". Key 2 has no line, so it creates none.
    QTest::newRow("missing key stores empty text, keys beyond ignored")
        << QByteArray(R"({"0":"一","2":"三"})") << QStringList { "一", "" };
    // Values that are not strings are stored as empty text.
    QTest::newRow("value that is not a string") << QByteArray(R"({"0":5,"1":null})") << QStringList { "", "" };
    QTest::newRow("empty reply") << QByteArray("{}") << QStringList { "", "" };
}

void TestSubtitleDocument::storeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, ja);

    My_video_subORC document = documentOf("auto", { "en" }, { "one", "two" });
    for (My_video_subItem& item : document.subItems) {
        item.translations.insert("ja", "old");
        item.translations.insert("en", "keep");
    }

    // Storing a reply replaces only the ja entries; en entries stay.
    document.setTranslationText_fromWeb("ja", jsonObject(reply.constData()));

    QCOMPARE(document.subItems.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(document.subItems[i].translations.value("ja", "absent"), ja[i]);
        QCOMPARE(document.subItems[i].translations.value("en"), QStringLiteral("keep"));
    }
    // Storing a reply does not add ja to the target list.
    QCOMPARE(document.translate_languages, QStringList { "en" });
}

QUILLCAST_TEST_MAIN(TestSubtitleDocument)
#include "tst_subtitledocument.moc"
