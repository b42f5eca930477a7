/*
 * Tests MyTranslate_Language, which loads Al_Language rows from a JSON file given by path. Each
 * case writes JSON into a temporary directory, builds a table from it and compares rows written as
 * "id|zh|en|code". The cases cover ordering by numeric key, missing or mistyped members, broken
 * and absent files, and lookups by code, including the fixed auto record and the fallback for
 * unknown codes. They also cover storing a language in a QVariant and the shared instance reading
 * the shipped table. A broken file logs a debug message when loaded, and a warning is expected
 * each time the table yields an empty list.
 */
#include "MyTranslate_Language.h"

#include "QuillcastTestMain.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariant>

namespace {

QString describe(const Al_Language& language)
{
    // The first arg fills %1 with the id, then the three-string arg fills %2 to %4 in one pass.
    return QStringLiteral("%1|%2|%3|%4").arg(language.id).arg(language.zh, language.en, language.code);
}

QStringList describe(const QList<Al_Language>& languages)
{
    QStringList rows;
    for (const Al_Language& language : languages)
        rows << describe(language);
    return rows;
}

} // namespace

class TestLanguageTable : public QObject
{
    Q_OBJECT
private slots:
    void loading_data();
    void loading();
    void missingFile();
    void lookup_data();
    void lookup();
    void lookupOnEmptyTable();
    void storableInVariant();
    void shippedTable();

private:
    // Loads `json` as a language file; `brokenFile` expects the parse error line.
    MyTranslate_Language load(const QByteArray& json, bool brokenFile = false);
    // Shared by all cases; load truncates the same file each time.
    QTemporaryDir m_dir;
};

MyTranslate_Language TestLanguageTable::load(const QByteArray& json, bool brokenFile)
{
    const QString path = m_dir.filePath(QStringLiteral("al_language_info.json"));
    QFile file(path);
    // A short write would test the wrong input, so the run stops instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
        qFatal("cannot write the language file");
    file.close();
    // For a broken file the table's constructor logs the parse error, so that message must be
    // expected before construction.
    if (brokenFile)
        QTest::ignoreMessage(QtDebugMsg, "Error parsing JSON data.");
    return MyTranslate_Language(path);
}

void TestLanguageTable::loading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("brokenFile");
    QTest::addColumn<QStringList>("rows");

    // Rows sort by key as a number: 1, 2, 10, where string order would put 10 before 2.
    QTest::newRow("numeric id order") << QByteArray(R"({
        "2":  {"zh": "英语", "en": "English", "code": "en"},
        "10": {"zh": "韩语", "en": "Korean", "code": "ko"},
        "1":  {"zh": "简体中文", "en": "Simplified Chinese", "code": "zh"}})")
                                      << false
                                      << QStringList { "1|简体中文|Simplified Chinese|zh", "2|英语|English|en", "10|韩语|Korean|ko" };
    // The key "x" gives id 0, which sorts before 3.
    QTest::newRow("non-numeric and out-of-range keys get id 0") << QByteArray(R"({
        "3": {"zh": "日语", "en": "Japanese", "code": "ja"},
        "x": {"zh": "未知", "en": "Unknown", "code": "xx"}})")
                                                                << false
                                                                << QStringList { "0|未知|Unknown|xx", "3|日语|Japanese|ja" };
    // A value that is not an object still gives a row, with its id and three empty fields.
    QTest::newRow("missing or non-string members read as empty") << QByteArray(R"({
        "1": {"zh": "法语", "code": "fr", "extra": 1},
        "2": {"zh": 7, "en": "German", "code": "de"},
        "3": "not an object"})")
                                                                << false
                                                                << QStringList { "1|法语||fr", "2||German|de", "3|||" };
    QTest::newRow("empty object") << QByteArray("{}") << false << QStringList {};
    QTest::newRow("array") << QByteArray(R"([{"zh": "英语", "en": "English", "code": "en"}])") << true << QStringList {};
    QTest::newRow("empty file") << QByteArray() << true << QStringList {};
    QTest::newRow("not JSON") << QByteArray("{\"1\": ") << true << QStringList {};
}

void TestLanguageTable::loading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, brokenFile);
    QFETCH(QStringList, rows);

    const MyTranslate_Language table = load(json, brokenFile);
    // Any empty result, even from "{}", comes with the parse warning when the rows are read.
    if (rows.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "Error parsing JSON data");
    QCOMPARE(describe(table.GET_Al_Language()), rows);
}

void TestLanguageTable::missingFile()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error opening the file: .+"));
    const MyTranslate_Language table(m_dir.filePath(QStringLiteral("absent.json")));
    // The warning comes on every call.
    QTest::ignoreMessage(QtWarningMsg, "Error parsing JSON data");
    QTest::ignoreMessage(QtWarningMsg, "Error parsing JSON data");
    QVERIFY(table.GET_Al_Language().isEmpty());
    QVERIFY(table.GET_Al_Language().isEmpty());
}

void TestLanguageTable::lookup_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("found");

    // auto always gives the fixed id-0 record, even though the table has a row 9 with that code.
    QTest::newRow("auto is fixed, even with an auto row") << "auto" << "0|自动监测|Automatic monitoring|auto";
    QTest::newRow("Auto is an ordinary code") << "Auto" << "-1|Auto|Auto|Auto";
    // Rows 7 and 2 both have code en; the lower id, 2, wins.
    QTest::newRow("duplicate code: lowest id") << "en" << "2|英语|English|en";
    QTest::newRow("row without English name") << "fr" << "4|法语||fr";
    // An unknown code gives id -1 with both names set to the code itself.
    QTest::newRow("unknown code") << "xx" << "-1|xx|xx|xx";
    QTest::newRow("empty code") << "" << "-1|||";
}

void TestLanguageTable::lookup()
{
    QFETCH(QString, code);
    QFETCH(QString, found);

    const MyTranslate_Language table = load(R"({
        "7": {"zh": "英式英语", "en": "British English", "code": "en"},
        "2": {"zh": "英语", "en": "English", "code": "en"},
        "4": {"zh": "法语", "code": "fr"},
        "9": {"zh": "自动", "en": "Auto", "code": "auto"}})");
    QCOMPARE(describe(table.get_Al_Language_fromCode(code)), found);
}

void TestLanguageTable::lookupOnEmptyTable()
{
    // "[]" is a broken file, so the table is empty. auto still resolves to the fixed record, while
    // en falls back to id -1 with the warning expected.
    const MyTranslate_Language table = load("[]", true);
    QCOMPARE(describe(table.get_Al_Language_fromCode("auto")), QStringLiteral("0|自动监测|Automatic monitoring|auto"));
    QTest::ignoreMessage(QtWarningMsg, "Error parsing JSON data");
    QCOMPARE(describe(table.get_Al_Language_fromCode("en")), QStringLiteral("-1|en|en|en"));
}

void TestLanguageTable::storableInVariant()
{
    const Al_Language language { 3, QStringLiteral("日语"), QStringLiteral("Japanese"), QStringLiteral("ja") };
    const QVariant variant = QVariant::fromValue(language);
    // The type is registered under the name Al_Language, so a QVariant can carry it and the type
    // can be found by that name.
    QCOMPARE(variant.metaType().name(), "Al_Language");
    QCOMPARE(QMetaType::fromName("Al_Language"), QMetaType::fromType<Al_Language>());
    QCOMPARE(variant.value<Al_Language>(), language);
    QCOMPARE(Al_Language().id, 0);
}

void TestLanguageTable::shippedTable()
{
    // The single instance reads the bundle's file, which the build puts beside bin/.
    MyTranslate_Language* table = MyTranslate_Language::shared();
    QCOMPARE(MyTranslate_Language::shared(), table);

    const QList<Al_Language> rows = table->GET_Al_Language();
    // There must be at least 24 rows, each with a positive id and all three text fields, and none
    // coded auto.
    QVERIFY2(rows.size() >= 24, qPrintable(QString::number(rows.size())));
    QSet<QString> codes;
    QSet<int> ids;
    for (const Al_Language& row : rows) {
        QVERIFY2(row.id > 0 && !row.zh.isEmpty() && !row.en.isEmpty() && !row.code.isEmpty(), qPrintable(describe(row)));
        QVERIFY2(row.code != QLatin1String("auto"), "auto is the fixed record, not a row");
        codes.insert(row.code);
        ids.insert(row.id);
    }
    // Equal set and list sizes mean no two rows share a code or an id.
    QCOMPARE(codes.size(), rows.size());
    QCOMPARE(ids.size(), rows.size());

    // section('|', 1) drops the id, so only the names and codes of these four rows are pinned.
    QCOMPARE(describe(table->get_Al_Language_fromCode("zh")).section('|', 1), QStringLiteral("简体中文|Simplified Chinese|zh"));
    QCOMPARE(describe(table->get_Al_Language_fromCode("en")).section('|', 1), QStringLiteral("英语|English|en"));
    QCOMPARE(describe(table->get_Al_Language_fromCode("ja")).section('|', 1), QStringLiteral("日语|Japanese|ja"));
    QCOMPARE(describe(table->get_Al_Language_fromCode("ko")).section('|', 1), QStringLiteral("韩语|Korean|ko"));
}

QUILLCAST_TEST_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
