/*
 * Tests the SRT reader SrtParser and the SRT writer of My_video_subORC, each on its own and
 * against each other. Reader tests write raw bytes to a temporary file and reopen it. They compare
 * the cues through describe, which flattens each cue to index|start|end|text. Their rows cover
 * line-end styles, byte-order marks, white-space separators, broken and overlapping cues, stray
 * text, and text that is not Unicode, several of these also through the ReadReport. Writer tests
 * build documents with line and document and compare the exact SRT text for each layout.
 * Round-trip tests feed the writer's text back to the reader, so both must agree on numbering,
 * times, trimming and blank lines.
 */
#include "My_video_subORC.h"
#include "SRTQTime.h"
#include "SrtParser.h"

#include "QuillcastTestMain.h"

#include <QStringEncoder>

// Registering the type lets My_video_subORC values sit in QTest data columns and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(My_video_subORC)

namespace {

// A cue as "index|start|end|text", text with visible line feeds, for readable diffs.
QStringList describe(const std::vector<SRT::SubtitleItem>& cues)
{
    QStringList rows;
    // Line feeds inside a text are shown as a backslash and n, so a two-line cue stays one list
    // entry; the cue Two/lines at 3000 to 4000 prints as 2|3000|4000|Two\nlines.
    for (const SRT::SubtitleItem& cue : cues) {
        QString text = cue.text;
        text.replace(u'\n', QLatin1String("\\n"));
        rows << QStringLiteral("%1|%2|%3|%4").arg(cue.index).arg(cue.startTime).arg(cue.endTime).arg(text);
    }
    return rows;
}

// Writes `bytes` to a file and reads it back the way the SRT page opens it.
std::vector<SRT::SubtitleItem> parseBytes(const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Text,
                                          SRT::SrtParser::ReadReport* report = nullptr)
{
    // write must report every byte. The file is then closed so its bytes are flushed, and reopened
    // by name as a separate QFile. Any setup failure ends the run through qFatal instead of
    // becoming a failed comparison.
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size())
        qFatal("cannot write the subtitle file");
    file.close();
    QFile input(file.fileName());
    // The default mode is Text; passing NotOpen adds no flag, which leaves a plain ReadOnly open.
    if (!input.open(QIODevice::ReadOnly | mode))
        qFatal("cannot open the subtitle file");
    // UTF-8 is the encoding name passed, yet the rows below show the reader still takes UTF-16 and
    // UTF-32 from a byte-order mark, and UTF-16 from its zero bytes.
    return SRT::SrtParser::parseFile(input, QStringLiteral("UTF-8"), report);
}

My_video_subItem line(qint64 startMs, qint64 endMs, const QString& text, const QString& ja = QString())
{
    My_video_subItem item(startMs, endMs, text);
    // Only a non-null ja adds a translation. The default null string adds none, while an empty
    // literal such as "" is non-null and adds an empty ja entry.
    if (!ja.isNull())
        item.translations.insert(QStringLiteral("ja"), ja);
    return item;
}

My_video_subORC document(const QStringList& targets, const QList<My_video_subItem>& lines)
{
    My_video_subORC result;
    result.translate_languages = targets;
    result.subItems = lines;
    return result;
}

// The time line of the first cue in most rows: 1000 to 2000 ms.
const char timeLine[] = "00:00:01,000 --> 00:00:02,000";

} // namespace

class TestSrt : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void readOpenedWithoutTextMode();
    void readRules();
    void readUnicodeWithCarriageReturnBytes();
    void readSeparatorOfSpaces_data();
    void readSeparatorOfSpaces();
    void readReportsSkippedNumbers();
    void readOnlyUnicodeText_data();
    void readOnlyUnicodeText();
    void readReportsStrayText_data();
    void readReportsStrayText();

    void write_data();
    void write();
    void writeRenumbersImportedCues();
    void writerTimesMatchSubtitleTime();

    void roundTrip_data();
    void roundTrip();
    void blankLinesNotExported_data();
    void blankLinesNotExported();
};

void TestSrt::read_data()
{
    // Each row holds the raw file bytes, the expected cues as describe prints them, and the debug
    // lines the reader must print for dropped cues.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QStringList>("debugLines");

    const QByteArray t(timeLine);
    const QStringList none;

    QTest::newRow("two cues") << "1\n" + t + "\nHello\n\n2\n00:00:03,000 --> 00:00:04,500\nWorld\n\n"
                              << QStringList { "1|1000|2000|Hello", "2|3000|4500|World" } << none;
    QTest::newRow("last cue ends with a single line feed")
        << "1\n" + t + "\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|World" } << none;
    QTest::newRow("last cue ends with no line feed")
        << "1\n" + t + "\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|Two\\nlines" } << none;
    QTest::newRow("empty cue in the middle")
        << "1\n" + t + "\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|", "2|3000|4000|World" } << none;
    QTest::newRow("empty cue at the end, blank line")
        << "1\n" + t + "\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\n\n"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|" } << none;
    QTest::newRow("empty cue at the end, file ends after the time line")
        << "1\n" + t + "\nHello\n\n2\n00:00:03,000 --> 00:00:04,000"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|" } << none;
    QTest::newRow("empty body as written: three line feeds")
        << "1\n" + t + "\n\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|", "2|3000|4000|World" } << none;
    QTest::newRow("CR LF line ends")
        << "1\r\n" + t + "\r\nHello\r\nthere\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n"
        << QStringList { "1|1000|2000|Hello\\nthere", "2|3000|4000|World" } << none;
    QTest::newRow("CR-only line ends")
        << "1\r" + t + "\rHello\rthere\r\r2\r00:00:03,000 --> 00:00:04,000\rWorld\r\r"
        << QStringList { "1|1000|2000|Hello\\nthere", "2|3000|4000|World" } << none;
    // A run of CRs before a LF ends one line. It is not read as a CR line end followed by an empty
    // line, which would close the cue early.
    QTest::newRow("carriage returns before a line feed end one line")
        << "1\r\r\n" + t + "\r\r\nHello\r\r\n\r\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|World" } << none;
    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" "1\n" + t + "\n你好\n\n"
                                           << QStringList { "1|1000|2000|你好" } << none;
    QTest::newRow("UTF-16 byte-order mark")
        << QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                          .encode(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n字幕\n\n")))
        << QStringList { "1|1000|2000|字幕" } << none;
    QTest::newRow("three blank lines between cues")
        << "1\n" + t + "\nHello\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|Hello", "2|3000|4000|World" } << none;
    QTest::newRow("position text after the end time")
        << "1\n" + t + " X1:100 X2:600 Y1:50 Y2:80\nHello\n\n" << QStringList { "1|1000|2000|Hello" } << none;
    // The index is taken from the number on the line, whatever text follows it or, as the next row
    // shows, comes before it.
    QTest::newRow("number line with trailing text")
        << "7   \n" + t + "\nA\n\n12 (scene)\n00:00:03,000 --> 00:00:04,000\nB\n\n"
        << QStringList { "7|1000|2000|A", "12|3000|4000|B" } << none;
    QTest::newRow("text before the number is skipped") << "Cue 42\n" + t + "\nHello\n\n"
                                                       << QStringList { "42|1000|2000|Hello" } << none;
    // 25:00:00,000 gives 25 × 3,600,000 = 90,000,000 ms; 99:59:59,999 gives 356,400,000 +
    // 3,540,000 + 59,000 + 999 = 359,999,999.
    QTest::newRow("hours up to 99") << QByteArray("1\n25:00:00,000 --> 99:59:59,999\nLate\n\n")
                                    << QStringList { "1|90000000|359999999|Late" } << none;
    // Fields are not range-checked: 75 minutes and 99 seconds give 4,500,000 + 99,000 = 4,599,000
    // ms. The first cue is kept even though it ends before it starts.
    QTest::newRow("minutes and seconds beyond 59") << QByteArray("1\n00:75:99,000 --> 01:00:00,000\nOdd\n\n")
                                                   << QStringList { "1|4599000|3600000|Odd" } << none;
    QTest::newRow("inner blank-free text lines and CJK")
        << "1\n" + t + "\n第一行\nsecond line\n\n" << QStringList { "1|1000|2000|第一行\\nsecond line" } << none;
    QTest::newRow("untrimmed text") << "1\n" + t + "\n  spaced  \n\n" << QStringList { "1|1000|2000|  spaced  " } << none;
    // Cue 2 starts at 3000, before cue 1 ends at 5000, so it is dropped with a debug line naming
    // it. Cue 3 starts exactly at 5000 and is kept.
    QTest::newRow("overlap: dropped cue is no reference")
        << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nC\n\n")
        << QStringList { "1|1000|5000|A", "3|5000|6000|C" } << QStringList { "跳过无效的字幕条目，部分编号：2" };
    // Cue 2 (2000 to 8000) is dropped against cue 1's end of 5000. Cue 3 at 6000 is kept because
    // the reference stays 5000, not the dropped 8000. Cue 4 at 6500 is then dropped against cue
    // 3's end of 7000.
    QTest::newRow("overlap: compared with the end of the cue kept, not of the cue dropped")
        << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:02,000 --> 00:00:08,000\nB\n\n"
                      "3\n00:00:06,000 --> 00:00:07,000\nC\n\n4\n00:00:06,500 --> 00:00:09,000\nD\n\n")
        << QStringList { "1|1000|5000|A", "3|6000|7000|C" }
        << QStringList { "跳过无效的字幕条目，部分编号：2", "跳过无效的字幕条目，部分编号：4" };
    // Only a start is compared with the previous kept end. Cue 2 starts at 12000, after 10000, so
    // it is kept although it ends at 5000, and cue 3 at 7000 passes against that 5000.
    QTest::newRow("overlap: a kept cue whose time runs backwards is the reference")
        << QByteArray("1\n00:00:00,000 --> 00:00:10,000\nA\n\n2\n00:00:12,000 --> 00:00:05,000\nB\n\n"
                      "3\n00:00:07,000 --> 00:00:08,000\nC\n\n")
        << QStringList { "1|0|10000|A", "2|12000|5000|B", "3|7000|8000|C" } << none;
    QTest::newRow("first cue at zero is kept") << QByteArray("1\n00:00:00,000 --> 00:00:00,000\nA\n\n")
                                               << QStringList { "1|0|0|A" } << none;
    // A one-digit hour, a point in place of the comma, a short arrow and a missing number line
    // each make a cue unreadable, so only cue 4 is left.
    QTest::newRow("broken cues are skipped")
        << QByteArray("1\n0:00:01,000 --> 00:00:02,000\nOne-digit hour\n\n2\n00:00:01.000 --> 00:00:02,000\nPoint\n\n"
           "3\n00:00:03,000 -> 00:00:04,000\nShort arrow\n\nno number\n00:00:05,000 --> 00:00:06,000\nNone\n\n"
           "4\n00:00:07,000 --> 00:00:08,000\nGood\n\n")
        << QStringList { "4|7000|8000|Good" } << none;
    // Even without a blank line, a number line followed directly by a time line ends the text of
    // the cue before it.
    QTest::newRow("blank line missing: a number line and a time line start the next cue")
        << "1\n" + t + "\nHello\nthere\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|Hello\\nthere", "2|3000|4000|World" } << none;
    QTest::newRow("blank line missing after an empty text")
        << "1\n" + t + "\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|", "2|3000|4000|World" } << none;
    QTest::newRow("blank line missing before a number line with other text")
        << "1\n" + t + "\nHello\nCue 7\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|Hello", "7|3000|4000|World" } << none;
    // A time line starts a cue only with a number line right above it. Otherwise it is kept as
    // text of the open cue, along with what follows.
    QTest::newRow("a time line in a text without a number line stays text")
        << "1\n" + t + "\nHello\n00:00:03,000 --> 00:00:04,000\nWorld\n\n"
        << QStringList { "1|1000|2000|Hello\\n00:00:03,000 --> 00:00:04,000\\nWorld" } << none;
    QTest::newRow("number line must come right before the time line")
        << "1\n\n" + t + "\nA\n\n" << QStringList {} << none;
    // A number too long for qint64 is read as index 0, and the cue itself is kept.
    QTest::newRow("number too long for 64 bits reads as 0")
        << "123456789012345678901234567890\n" + t + "\nA\n\n" << QStringList { "0|1000|2000|A" } << none;
    QTest::newRow("nothing but prose") << QByteArray("Just some text\nwith lines\n\n") << QStringList {} << none;
    QTest::newRow("empty file") << QByteArray() << QStringList {} << none;
}

void TestSrt::read()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, cues);
    QFETCH(QStringList, debugLines);

    // ignoreMessage keeps each expected debug line out of the output, and Qt Test fails the row if
    // that line is never printed.
    for (const QString& debugLine : debugLines)
        QTest::ignoreMessage(QtDebugMsg, debugLine.toUtf8().constData());
    QCOMPARE(describe(parseBytes(input)), cues);
}

void TestSrt::readOpenedWithoutTextMode()
{
    const QByteArray input = QByteArray("\xEF\xBB\xBF" "1\r\n") + timeLine + "\r\nA\r\nB\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nC\r\n";
    // With no text-mode translation, the reader itself must drop the byte-order mark and end lines
    // at CR LF.
    QCOMPARE(describe(parseBytes(input, QIODevice::NotOpen)), (QStringList { "1|1000|2000|A\\nB", "2|3000|4000|C" }));
}

void TestSrt::readRules()
{
    // calculateTime adds the fields without limits: 25 hours give 90,000,000 ms, and 75 minutes,
    // 99 seconds and 1 ms give 4,599,001.
    QCOMPARE(SRT::SrtParser::calculateTime("25", "00", "00", "000"), qint64(90000000));
    QCOMPARE(SRT::SrtParser::calculateTime("00", "75", "99", "001"), qint64(4599001));
    // formatText leaves surrounding spaces and line feeds as they are.
    QCOMPARE(SRT::SrtParser::formatText(" a\n "), QStringLiteral(" a\n "));

    const SRT::SubtitleItem earlier { 1, 1000, 5000, "A" };
    // validateItem rejects a start of 3000, which lies before the earlier end of 5000, and accepts
    // a start equal to that end.
    QVERIFY(!SRT::SrtParser::validateItem({ 2, 3000, 4000, "B" }, earlier));
    QVERIFY(SRT::SrtParser::validateItem({ 3, 5000, 6000, "C" }, earlier));
}

// In UTF-16 and UTF-32 a 0x0D byte is also half of ordinary characters (不 is U+4E0D, č is
// U+010D): the reader must see the file's bytes as they are, even when opened in text mode.
void TestSrt::readUnicodeWithCarriageReturnBytes()
{
    const QString text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n我不知道\r\n\r\n"
                                        "2\r\n00:00:03,000 --> 00:00:04,000\r\nčaj\r\n\r\n");
    for (QStringConverter::Encoding encoding : { QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                                 QStringConverter::Utf32LE, QStringConverter::Utf32BE }) {
        // WriteBom puts a byte-order mark first, which tells the reader which of the four
        // encodings to use. Every encoding must give the same two cues.
        const QByteArray bytes = QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
        QCOMPARE(describe(parseBytes(bytes)), (QStringList { "1|1000|2000|我不知道", "2|3000|4000|čaj" }));
    }
}

// A line of nothing but white space, of any kind, is a blank line: it ends the cue.
void TestSrt::readSeparatorOfSpaces_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cues");

    const QByteArray t(timeLine);
    // The second cue is appended after each separator under test; both expects cue 1 to end after
    // Hello.
    const QByteArray second("2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n");
    const QStringList both { "1|1000|2000|Hello", "2|3000|4000|World" };
    QTest::newRow("spaces") << "1\n" + t + "\nHello\n   \n" + second << both;
    QTest::newRow("tab") << "1\n" + t + "\nHello\n\t\n" + second << both;
    QTest::newRow("no-break space") << "1\n" + t + "\nHello\n\u00A0\n" + second << both;
    QTest::newRow("ideographic space") << "1\n" + t + "\nHello\n\u3000\u3000\n" + second << both;
    QTest::newRow("form feed") << "1\n" + t + "\nHello\n\f\n" + second << both;
    QTest::newRow("mixed kinds, CR LF")
        << "1\r\n" + t + "\r\nHello\r\n \u00A0\t\u2003\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n" << both;
    QTest::newRow("spaces and tabs, CR LF")
        << "1\r\n" + t + "\r\nHello\r\n \t \r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n" << both;
    QTest::newRow("after a two-line text")
        << "1\n" + t + "\nHello\nthere\n  \n" + second << QStringList { "1|1000|2000|Hello\\nthere", "2|3000|4000|World" };
    // A white-space line right after the time line ends the cue at once and leaves its text empty.
    QTest::newRow("right after the time line: an empty text")
        << "1\n" + t + "\n  \n" + second << QStringList { "1|1000|2000|", "2|3000|4000|World" };
    QTest::newRow("no-break space right after the time line: an empty text")
        << "1\n" + t + "\n\u00A0\n" + second << QStringList { "1|1000|2000|", "2|3000|4000|World" };
    QTest::newRow("last line of the file, no line feed")
        << "1\n" + t + "\nHello\n \t" << QStringList { "1|1000|2000|Hello" };
    // Lines holding any visible character stay text, with their leading and trailing spaces kept.
    QTest::newRow("text lines with spaces stay text")
        << "1\n" + t + "\n  Hello\n  x  \n\u00A0y\u3000\n\n"
        << QStringList { "1|1000|2000|  Hello\\n  x  \\n\u00A0y\u3000" };
}

void TestSrt::readSeparatorOfSpaces()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, cues);

    QCOMPARE(describe(parseBytes(input)), cues);
}

void TestSrt::readReportsSkippedNumbers()
{
    const QByteArray input = "1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                             "3\n00:00:05,000 --> 00:00:06,000\nC\n\n7\n00:00:05,500 --> 00:00:07,000\nD\n\n";
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(input);
    // QTemporaryFile::open leaves the file open for reading and writing. seek(0) rewinds it, so
    // parseFile reads this same device from its start, not opened in text mode.
    QVERIFY(file.seek(0));

    QTest::ignoreMessage(QtDebugMsg, "跳过无效的字幕条目，部分编号：2");
    QTest::ignoreMessage(QtDebugMsg, "跳过无效的字幕条目，部分编号：7");
    SRT::SrtParser::ReadReport report;
    report.overlappingNumbers = { 99 }; // what was there before is replaced
    report.strayLines = { 99 };
    // notUtf8 is set beforehand too, so the checks below show that parseFile resets every report
    // field.
    report.notUtf8 = true;
    const std::vector<SRT::SubtitleItem> cues = SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"), &report);
    QCOMPARE(describe(cues), (QStringList { "1|1000|5000|A", "3|5000|6000|C" }));
    // Cue 7 starts at 5500, before cue 3 ends at 6000. The numbers of both dropped cues are listed
    // in file order.
    QCOMPARE(report.overlappingNumbers, (std::vector<qint64> { 2, 7 }));
    QVERIFY(report.strayLines.empty());
    QVERIFY(!report.notUtf8);
}

// Text in UTF-8, or in the Unicode encoding that a byte-order mark names, or UTF-16 told by
// its zero bytes. Anything else is not read at all: in place of its characters the reader
// would give replacement characters, which an export then writes out.
void TestSrt::readOnlyUnicodeText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cues"); // empty: refused as not UTF-8

    const QByteArray cue = QByteArray("1\r\n") + timeLine + "\r\n";
    // Encodes without a byte-order mark, since no WriteBom flag is given.
    const auto utf16 = [](QStringConverter::Encoding encoding, const QString& text) {
        return QByteArray(QStringEncoder(encoding).encode(text));
    };
    const QString unicode = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n一个不字\r\n\r\n"
                                           "2\r\n00:00:03,000 --> 00:00:04,000\r\nčaj\r\n\r\n");
    const QStringList unicodeCues { "1|1000|2000|一个不字", "2|3000|4000|čaj" };
    const QStringList refused;

    QTest::newRow("UTF-8") << cue + "你好，世界\r\n\r\n" << QStringList { "1|1000|2000|你好，世界" };
    QTest::newRow("UTF-16LE without byte-order mark") << utf16(QStringConverter::Utf16LE, unicode) << unicodeCues;
    QTest::newRow("UTF-16BE without byte-order mark") << utf16(QStringConverter::Utf16BE, unicode) << unicodeCues;
    // Even ASCII-only UTF-16 without a mark is read rather than refused.
    QTest::newRow("UTF-16LE without byte-order mark, ASCII only")
        << utf16(QStringConverter::Utf16LE, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n"))
        << QStringList { "1|1000|2000|Hi" };

    QTest::newRow("GBK") << cue + "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\r\n\r\n" << refused; // 你好，世界
    QTest::newRow("GB18030, four-byte sequence") << cue + "\xD7\xD6\xC4\xBB\x81\x30\x81\x30\r\n\r\n" << refused;
    QTest::newRow("CP949") << cue + "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4\r\n\r\n" << refused; // 안녕하세요
    QTest::newRow("Big5") << cue + "\xA7" "A" "\xA6" "n" "\r\n\r\n" << refused; // 你好
    QTest::newRow("CP-1252") << cue + "caf\xE9\r\n\r\n" << refused;
    QTest::newRow("UTF-8 cut short at the end") << cue + "\xE5\xAD" << refused;
    // A UTF-8 byte-order mark does not make the bytes after it acceptable.
    QTest::newRow("UTF-8 byte-order mark, then another encoding")
        << "\xEF\xBB\xBF" + cue + "\xC4\xE3\xBA\xC3\r\n\r\n" << refused;
    QTest::newRow("UTF-16 byte-order mark, lone surrogate")
        << QByteArray("\xFF\xFE") + utf16(QStringConverter::Utf16LE, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA"))
               + QByteArray("\x00\xD8", 2) + utf16(QStringConverter::Utf16LE, QStringLiteral("\n\n"))
        << refused;
    // Dropping one byte leaves the UTF-16 text cut short, and the whole file is refused.
    QTest::newRow("UTF-16 without byte-order mark, cut short by a byte")
        << utf16(QStringConverter::Utf16LE, unicode).chopped(1) << refused;
    QTest::newRow("zero bytes, not UTF-16") << cue + QByteArray("A\0B\r\n\r\n", 7) << refused;
}

void TestSrt::readOnlyUnicodeText()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, cues);

    SRT::SrtParser::ReadReport report;
    QCOMPARE(describe(parseBytes(input, QIODevice::Text, &report)), cues);
    // notUtf8 is expected exactly in the rows where no cue comes back, since every accepted row in
    // this table yields cues.
    QCOMPARE(report.notUtf8, cues.isEmpty());
}

// Text that is no cue is skipped; the line where each run of it begins is reported.
void TestSrt::readReportsStrayText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cues");
    // strayLines holds 1-based line numbers, one for each run of skipped text.
    QTest::addColumn<std::vector<qint64>>("strayLines");

    const QByteArray good("7\n00:00:07,000 --> 00:00:08,000\nGood\n\n");
    const QStringList kept { "7|7000|8000|Good" };
    QTest::newRow("a time line with a point")
        << "1\n00:00:05.000 --> 00:00:06.000\nPoint\n\n" + good << kept << std::vector<qint64> { 1 };
    QTest::newRow("a one-digit hour, after a good cue")
        << good + "8\n0:00:09,000 --> 0:00:10,000\nShort\n\n" << kept << std::vector<qint64> { 5 };
    QTest::newRow("a stray paragraph, lines around it of white space")
        << "WEBVTT\n \n\u00A0\n" + good + "Subtitles by\nsomebody\n\n\nand more\n" << kept
        << std::vector<qint64> { 1, 8, 12 };
    QTest::newRow("number line apart from its time line")
        << "1\n\n00:00:01,000 --> 00:00:02,000\nA\n\n" + good << kept << std::vector<qint64> { 1, 3 };
    QTest::newRow("last line without a line feed")
        << good + "The end" << kept << std::vector<qint64> { 5 };
    QTest::newRow("broken cue right before a good one, CR-only line ends")
        << QByteArray("1\r00:00:01,000 -> 00:00:02,000\rArrow\r7\r00:00:07,000 --> 00:00:08,000\rGood\r\r")
        << kept << std::vector<qint64> { 1 };
    QTest::newRow("CR LF line ends") << QByteArray(good).replace("\n", "\r\n") + "note\r\n" << kept << std::vector<qint64> { 5 };
    QTest::newRow("text before the number on a number line is no stray text")
        << QByteArray("Cue 7\n00:00:07,000 --> 00:00:08,000\nGood\n\n") << kept << std::vector<qint64> {};
}

void TestSrt::readReportsStrayText()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, cues);
    QFETCH(std::vector<qint64>, strayLines);

    SRT::SrtParser::ReadReport report;
    QCOMPARE(describe(parseBytes(input, QIODevice::Text, &report)), cues);
    QCOMPARE(report.strayLines, strayLines);
}

void TestSrt::write_data()
{
    QTest::addColumn<My_video_subORC>("document");
    // The layout is passed as an int, so a value outside the named layouts, such as 7, can be
    // tried too.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("srt");

    // One cue from 1000 to 2500 ms, whose body is %1.
    const QString block = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\n%1\n\n");
    const My_video_subORC hello = document({}, { line(1000, 2500, "Hello") });
    // With no target language, every layout writes the source text.
    for (int mode : { OnlyRaw, OnlyTranslation, TranslationBelow, TranslationAbove })
        QTest::addRow("no target, layout %d", mode) << hello << mode << block.arg("Hello");

    // With targets ja and en and a stored ja translation, the four layouts give source,
    // translation, source over translation and translation over source.
    const My_video_subORC translated = document({ "ja", "en" }, { line(1000, 2500, "Hello", "こんにちは") });
    QTest::newRow("source only") << translated << int(OnlyRaw) << block.arg("Hello");
    QTest::newRow("translation only") << translated << int(OnlyTranslation) << block.arg("こんにちは");
    QTest::newRow("translation below") << translated << int(TranslationBelow) << block.arg("Hello\nこんにちは");
    QTest::newRow("translation above") << translated << int(TranslationAbove) << block.arg("こんにちは\nHello");
    QTest::newRow("unknown layout writes the translation") << translated << 7 << block.arg("こんにちは");

    // A null QString stores no ja entry. Translation-only then writes an empty body, while the two
    // joined layouts fall back to the source alone.
    const My_video_subORC untranslated = document({ "ja" }, { line(1000, 2500, "Hello", QString()) });
    QTest::newRow("missing translation, translation only") << untranslated << int(OnlyTranslation) << block.arg("");
    QTest::newRow("missing translation, below") << untranslated << int(TranslationBelow) << block.arg("Hello");
    QTest::newRow("missing translation, above") << untranslated << int(TranslationAbove) << block.arg("Hello");
    // The translation is looked up by target language; with en as the only target, the stored ja
    // text is not written.
    QTest::newRow("translation of another language is not used")
        << document({ "en" }, { line(1000, 2500, "Hello", "こんにちは") }) << int(OnlyTranslation) << block.arg("");

    // The body is trimmed as a whole and blank inner lines are removed. The leading tab and
    // trailing spaces go, and the empty line between A and B disappears.
    QTest::newRow("bodies trimmed, inner blank lines dropped")
        << document({}, { line(1000, 2500, " \n\tA\n\nB  \n\n") }) << int(OnlyRaw) << block.arg("A\nB");
    // Source and translation are joined before trimming, so a source of white space leaves only
    // the translation, with no empty line above it.
    QTest::newRow("joined texts trimmed as one")
        << document({ "ja" }, { line(1000, 2500, " \n", " 訳 ") }) << int(TranslationBelow) << block.arg("訳");
    QTest::newRow("ideographic space is white space")
        << document({}, { line(1000, 2500, QString::fromUtf8("\u3000字幕\u3000")) }) << int(OnlyRaw) << block.arg("字幕");

    QTest::newRow("several lines numbered from 1")
        << document({}, { line(0, 1000, "A"), line(1000, 2000, "B"), line(2000, 3000, "C") }) << int(OnlyRaw)
        << "1\n00:00:00,000 --> 00:00:01,000\nA\n\n2\n00:00:01,000 --> 00:00:02,000\nB\n\n"
           "3\n00:00:02,000 --> 00:00:03,000\nC\n\n";
    My_video_subORC hundredAndOne;
    QString numbered;
    // 101 cues, the i-th running from i to i + 1 ms. Numbers reach three digits, and milliseconds
    // reach 101 in the time lines.
    for (int i = 0; i < 101; ++i) {
        hundredAndOne.subItems.append(line(i, i + 1, "x"));
        numbered += QString::asprintf("%d\n00:00:00,%03d --> 00:00:00,%03d\nx\n\n", i + 1, i, i + 1);
    }
    QTest::newRow("numbers of two and three digits") << hundredAndOne << int(OnlyRaw) << numbered;
    // 86,400,000 ms is written as 24:00:00,000; hours do not wrap at a day.
    QTest::newRow("times of 24 hours and more keep their hours")
        << document({}, { line(86400000, 359999999, "Late") }) << int(OnlyRaw)
        << "1\n24:00:00,000 --> 99:59:59,999\nLate\n\n";
    // Times are clamped to what the reader accepts: -5 becomes 0, and 360,000,000 (100 hours)
    // becomes 359,999,999, the largest time with a two-digit hour.
    QTest::newRow("times the reader cannot take are clamped")
        << document({}, { line(-5, 360000000, "Out") }) << int(OnlyRaw) << "1\n00:00:00,000 --> 99:59:59,999\nOut\n\n";
    // An empty document writes an empty string, with no separator, even with a target language
    // set.
    QTest::newRow("no lines") << document({ "ja" }, {}) << int(TranslationBelow) << "";
}

void TestSrt::write()
{
    QFETCH(My_video_subORC, document);
    QFETCH(int, mode);
    QFETCH(QString, srt);

    QCOMPARE(document.getSRT_string(mode), srt);
}

void TestSrt::writeRenumbersImportedCues()
{
    const QByteArray input = "5\n00:00:01,000 --> 00:00:02,000\nA\n\n9\n00:00:02,000 --> 00:00:03,000\nB\n\n"
                             "12\n00:00:03,000 --> 00:00:04,000\nC\n\n";
    My_video_subORC imported;
    for (const SRT::SubtitleItem& cue : parseBytes(input))
        imported.subItems.append(line(cue.startTime, cue.endTime, cue.text));
    // The reader keeps the indices 5, 9 and 12, but the writer numbers cues from 1. The expected
    // text is the input with those three number lines changed to 1, 2 and 3.
    QCOMPARE(imported.getSRT_string(OnlyRaw), QString::fromUtf8(input).replace("5\n", "1\n").replace("9\n", "2\n").replace("12\n", "3\n"));
}

void TestSrt::writerTimesMatchSubtitleTime()
{
    My_video_subORC sample;
    // A step of 7919 ms across one day gives 10,911 cues. Their end times run downward from
    // 86,399,999, so many hour, minute and millisecond combinations are formatted.
    for (qint64 ms = 0; ms < 86400000; ms += 7919)
        sample.subItems.append(line(ms, 86399999 - ms, "x"));
    const QStringList blocks = sample.getSRT_string(OnlyRaw).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(blocks.size(), sample.subItems.size());
    for (int i = 0; i < blocks.size(); ++i) {
        const My_video_subItem& item = sample.subItems[i];
        const QString expected = SRTQTime(item.startMs).toString(SRTQTime::textFormat()) + " --> "
            + SRTQTime(item.endMs).toString(SRTQTime::textFormat());
        QCOMPARE(blocks[i].section(u'\n', 1, 1), expected);
    }
}

void TestSrt::roundTrip_data()
{
    QTest::addColumn<My_video_subORC>("document");

    QTest::newRow("plain") << document({}, { line(0, 1500, "One"), line(1500, 3000, "Two") });
    QTest::newRow("two-line, padded and CJK texts")
        << document({}, { line(1000, 2000, "  第一行\n第二行  "), line(2000, 2000, "\tA\nB\nC\n"), line(3000, 4000, "字幕 ") });
    QTest::newRow("empty texts") << document({}, { line(0, 1000, ""), line(1000, 2000, "  "), line(2000, 3000, "End") });
    QTest::newRow("times beyond a day") << document({}, { line(3600000, 90000000, "Long"), line(90000000, 359999999, "Later") });
    // The time line inside the text has no number line above it, so it reads back as text.
    QTest::newRow("text that holds a time line")
        << document({}, { line(0, 1000, "00:00:05,000 --> 00:00:06,000\nScene 2"), line(1000, 2000, "After") });
}

void TestSrt::roundTrip()
{
    QFETCH(My_video_subORC, document);

    // The expected cues are the trimmed source texts, numbered from 1, for every layout. These
    // documents have no target language, so each layout writes the source.
    QStringList expected;
    for (const My_video_subItem& item : document.subItems) {
        QString text = item.rawText.trimmed();
        expected << QStringLiteral("%1|%2|%3|%4").arg(expected.size() + 1).arg(item.startMs).arg(item.endMs)
                        .arg(text.replace(u'\n', QLatin1String("\\n")));
    }
    for (int mode : { OnlyRaw, OnlyTranslation, TranslationBelow, TranslationAbove }) {
        QCOMPARE(describe(parseBytes(document.getSRT_string(mode).toUtf8())), expected);
    }
}

void TestSrt::blankLinesNotExported_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    // The two texts as they read back from any layout.
    QTest::addColumn<QString>("readSource");
    QTest::addColumn<QString>("readTranslation");

    // In each row, blank or white-space lines vanish in any line-end style, while spaces inside
    // text lines stay.
    QTest::newRow("Return typed twice") << "A\n\nB" << "甲\n\n\n乙" << "A\nB" << "甲\n乙";
    QTest::newRow("source ending with a line feed") << "Hello\n" << "你好" << "Hello" << "你好";
    QTest::newRow("translation ending with line feeds") << "Hello" << "你好\n\n" << "Hello" << "你好";
    QTest::newRow("translation starting with a line feed") << "Hello" << "\n你好" << "Hello" << "你好";
    QTest::newRow("lines of spaces and tabs") << "A\n   \nB" << "甲\n\t \n乙" << "A\nB" << "甲\n乙";
    QTest::newRow("lines of no-break and ideographic spaces")
        << "A\n\u00A0\u00A0\nB" << "甲\n\u3000\n乙\n\u2003" << "A\nB" << "甲\n乙";
    QTest::newRow("CR LF line ends") << "A\r\n\r\nB" << "甲\r\n \r\n乙\r\n" << "A\nB" << "甲\n乙";
    // Lone CRs end lines too, so the two CRs between A and B make a blank line, and that line is
    // dropped.
    QTest::newRow("lone CRs") << "A\r\rB" << "甲\n\r乙" << "A\nB" << "甲\n乙";
    QTest::newRow("spaces inside lines stay") << "A \n B" << "甲 \n\u00A0乙" << "A \n B" << "甲 \n\u00A0乙";
    // A translation made only of white-space lines reads back empty, so the joined layouts show
    // only the source.
    QTest::newRow("translation of nothing but blank lines") << "Hello" << " \n\u00A0\n\n" << "Hello" << "";
    QTest::newRow("no translation") << "Hello\n\nthere" << "" << "Hello\nthere" << "";
}

// Whatever the texts hold, every layout reads back as the same cues at the same times, with
// the same words: a blank line inside a block would end its cue there.
void TestSrt::blankLinesNotExported()
{
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, readSource);
    QFETCH(QString, readTranslation);

    // The cues before and after the one under test make a stray blank line visible: it would split
    // the middle block and shift or break the cues after it.
    const My_video_subORC exported = document(
        { "ja" }, { line(0, 1000, "Before", "前"), line(1000, 2000, source, translation), line(2000, 3000, "After", "后") });
    // Joins two shown texts with a visible \n, or returns the non-empty one alone, because the
    // writer leaves no empty line when one side is empty.
    const auto joined = [](const QString& first, const QString& second) {
        return first.isEmpty() || second.isEmpty() ? first + second : first + "\\n" + second;
    };
    const QString shownSource = QString(readSource).replace(u'\n', QLatin1String("\\n"));
    const QString shownTranslation = QString(readTranslation).replace(u'\n', QLatin1String("\\n"));
    // For each layout, the expected texts of the three cues, stacked in the order that layout puts
    // source and translation.
    const struct
    {
        int mode;
        QString before, text, after;
    } layouts[] = {
        { OnlyRaw, "Before", shownSource, "After" },
        { OnlyTranslation, "前", shownTranslation, "后" },
        { TranslationBelow, "Before\\n前", joined(shownSource, shownTranslation), "After\\n后" },
        { TranslationAbove, "前\\nBefore", joined(shownTranslation, shownSource), "后\\nAfter" },
    };
    for (const auto& layout : layouts) {
        SRT::SrtParser::ReadReport report;
        const QStringList cues = describe(parseBytes(exported.getSRT_string(layout.mode).toUtf8(), QIODevice::Text, &report));
        const QStringList expected { "1|0|1000|" + layout.before, "2|1000|2000|" + layout.text, "3|2000|3000|" + layout.after };
        QVERIFY2(cues == expected, qPrintable(QStringLiteral("layout %1: %2").arg(layout.mode).arg(cues.join(" / "))));
        // An empty strayLines means no part of any block was skipped as text outside a cue.
        QVERIFY2(report.strayLines.empty(), qPrintable(QStringLiteral("layout %1 skipped text").arg(layout.mode)));
    }
}

QUILLCAST_TEST_MAIN(TestSrt)
#include "tst_srt.moc"
