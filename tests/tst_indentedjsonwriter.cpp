/*
 * Checks that IndentedJsonWriter::write emits exactly the bytes QJsonDocument::toJson gives in
 * Indented mode. The inputs are fixture drafts and built objects covering empty containers,
 * scalars, extreme and parsed numbers, control-character escapes, Unicode with lone surrogates,
 * deep nesting, and output large enough to span several pieces. On a mismatch the test names the
 * first differing byte and shows up to 60 bytes of both outputs, starting 20 bytes before it. A
 * read-only device must make write return false, with Qt's warning.
 */
#include "DraftTestFiles.h"
#include "IndentedJsonWriter.h"
#include "QuillcastTestMain.h"

#include <QBuffer>
#include <QJsonDocument>

#include <cmath>
#include <limits>

class TestIndentedJsonWriter : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQt_data();
    void sameBytesAsQt();
    void deviceRefuses();
};

void TestIndentedJsonWriter::sameBytesAsQt_data()
{
    QTest::addColumn<QJsonObject>("root");

    for (const char* fixture : { "draft_content.json", "no_materials.json", "no_text_track.json", "root_meta_info.json" })
        QTest::newRow(fixture) << DraftTestFiles::fixtureJson(fixture);

    QTest::newRow("empty") << QJsonObject();
    QTest::newRow("empty containers") << QJsonObject {
        { "a", QJsonObject() }, { "b", QJsonArray() }, { "c", QJsonArray { QJsonArray() } },
        { "d", QJsonArray { QJsonObject() } }, { "e", QJsonObject { { "f", QJsonObject() } } },
    };
    QTest::newRow("scalars") << QJsonObject {
        { "true", true }, { "false", false }, { "null", QJsonValue() },
        { "array", QJsonArray { 1, "two", 3.5, QJsonValue(), false } },
    };

    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    // The qint64 limits sit beside doubles just past them, so integer and floating output must
    // both match Qt.
    QTest::newRow("numbers") << QJsonObject {
        { "zero", 0 }, { "negative", -1 }, { "max", max }, { "min", min }, { "tenth", 0.1 }, { "half", -2.5 },
        { "huge", 1e300 }, { "tiny", 5e-324 }, { "past 64 bits", 9223372036854775808.0 }, { "whole double", 1e16 },
        { "negative zero", -0.0 }, { "third", 1.0 / 3 }, { "not a number", std::nan("") },
        { "infinite", std::numeric_limits<double>::infinity() },
        { "parsed", QJsonDocument::fromJson("[1.0, 1e16, 10000000000000001, 1.5e-7, 123456789012345678901234]").array() },
    };

    QString controls;
    // All 32 code units below 0x20, each of which JSON must escape.
    for (char16_t unit = 0; unit < 0x20; ++unit)
        controls.append(QChar(unit));
    QTest::newRow("escapes") << QJsonObject {
        { "controls", controls }, { "quote and backslash", "say \"\\\" /" }, { "delete", QString(QChar(0x7f)) },
        { "line feed\nin a key \"quoted\"", "value" },
    };
    // The last four rows hold unpaired surrogates, so the writer must turn invalid UTF-16 into the
    // same bytes Qt does.
    QTest::newRow("unicode") << QJsonObject {
        { "two bytes", "é\u07ff" }, { "three bytes", "中文\u0800\uffff" }, { "pair", "😀 x 𝄞" },
        { "中文键", "草稿" },
        { "lone high at end", QString(QChar(0xd800)) },
        { "lone high before a letter", QString(QChar(0xdbff)) + "a" },
        { "lone low", QString(QChar(0xdc00)) + "b" },
        { "two highs then low", QString(QChar(0xd83d)) + QString(QChar(0xd83d)) + QString(QChar(0xde00)) },
    };

    QJsonValue nested = "bottom";
    // Wraps 40 times, alternating: even depths put the value in an array with the depth, and odd
    // depths put it in an object under "level".
    for (int depth = 0; depth < 40; ++depth)
        nested = depth % 2 ? QJsonValue(QJsonObject { { "level", nested } }) : QJsonValue(QJsonArray { nested, depth });
    QTest::newRow("deep nesting") << QJsonObject { { "nested", nested } };
    QTest::newRow("as deep as Qt reads")
        << QJsonObject { { "nested", DraftTestFiles::nestedJson(DraftTestFiles::QtJsonDepthLimit - 1) } };

    // More than a piece's worth, in one string and in many members.
    QJsonObject large { { "long", QString(300 * 1024, QChar(u'字')) } };
    // 20000 small objects give many members, on top of one 300 K-character string.
    QJsonArray many;
    for (int i = 0; i < 20000; ++i)
        many.append(QJsonObject { { "id", QString::number(i) }, { "text", "line " + QString::number(i) } });
    large.insert("many", many);
    QTest::newRow("several pieces") << large;
}

void TestIndentedJsonWriter::sameBytesAsQt()
{
    QFETCH(QJsonObject, root);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(IndentedJsonWriter::write(root, buffer));
    const QByteArray expected = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (buffer.data() != expected) {
        // Finds the first differing byte; if one output is a prefix of the other, the scan stops
        // at the shorter size.
        qsizetype at = 0;
        while (at < qMin(expected.size(), buffer.data().size()) && expected.at(at) == buffer.data().at(at))
            ++at;
        QFAIL(qPrintable(QStringLiteral("differs at byte %1: got \"%2\", Qt writes \"%3\"")
                             .arg(at)
                             .arg(QString::fromUtf8(buffer.data().mid(qMax<qsizetype>(0, at - 20), 60)),
                                  QString::fromUtf8(expected.mid(qMax<qsizetype>(0, at - 20), 60)))));
    }
}

void TestIndentedJsonWriter::deviceRefuses()
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    // The read-only buffer refuses the write and QIODevice warns; ignoreMessage also makes the
    // test fail if that warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ReadOnly device"));
    QVERIFY(!IndentedJsonWriter::write(DraftTestFiles::fixtureJson("draft_content.json"), readOnly));
}

QUILLCAST_TEST_MAIN(TestIndentedJsonWriter)
#include "tst_indentedjsonwriter.moc"
