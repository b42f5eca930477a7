#include "My_video_subORC.h"
#include "SRTQTime.h"
#include "SrtParser.h"

#include "QuillcastTestMain.h"

#include <QStringEncoder>

Q_DECLARE_METATYPE(My_video_subORC)

namespace {

// A cue as "index|start|end|text", text with visible line feeds, for readable diffs.
QStringList describe(const std::vector<SRT::SubtitleItem>& cues)
{
    QStringList rows;
    for (const SRT::SubtitleItem& cue : cues) {
        QString text = cue.text;
        text.replace(u'\n', QLatin1String("\\n"));
        rows << QStringLiteral("%1|%2|%3|%4").arg(cue.index).arg(cue.startTime).arg(cue.endTime).arg(text);
    }
    return rows;
}

// Writes `bytes` to a file and reads it back the way the SRT page opens it.
std::vector<SRT::SubtitleItem> parseBytes(const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Text)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size())
        qFatal("cannot write the subtitle file");
    file.close();
    QFile input(file.fileName());
    if (!input.open(QIODevice::ReadOnly | mode))
        qFatal("cannot open the subtitle file");
    return SRT::SrtParser::parseFile(input, QStringLiteral("UTF-8"));
}

My_video_subItem line(qint64 startMs, qint64 endMs, const QString& text, const QString& ja = QString())
{
    My_video_subItem item(startMs, endMs, text);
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

    void write_data();
    void write();
    void writeRenumbersImportedCues();
    void writerTimesMatchSubtitleTime();

    void roundTrip_data();
    void roundTrip();
};

void TestSrt::read_data()
{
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
    QTest::newRow("number line with trailing text")
        << "7   \n" + t + "\nA\n\n12 (scene)\n00:00:03,000 --> 00:00:04,000\nB\n\n"
        << QStringList { "7|1000|2000|A", "12|3000|4000|B" } << none;
    QTest::newRow("text before the number is skipped") << "Cue 42\n" + t + "\nHello\n\n"
                                                       << QStringList { "42|1000|2000|Hello" } << none;
    QTest::newRow("hours up to 99") << QByteArray("1\n25:00:00,000 --> 99:59:59,999\nLate\n\n")
                                    << QStringList { "1|90000000|359999999|Late" } << none;
    QTest::newRow("minutes and seconds beyond 59") << QByteArray("1\n00:75:99,000 --> 01:00:00,000\nOdd\n\n")
                                                   << QStringList { "1|4599000|3600000|Odd" } << none;
    QTest::newRow("inner blank-free text lines and CJK")
        << "1\n" + t + "\n第一行\nsecond line\n\n" << QStringList { "1|1000|2000|第一行\\nsecond line" } << none;
    QTest::newRow("untrimmed text") << "1\n" + t + "\n  spaced  \n\n" << QStringList { "1|1000|2000|  spaced  " } << none;
    QTest::newRow("overlap: dropped cue is no reference")
        << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nC\n\n")
        << QStringList { "1|1000|5000|A", "3|5000|6000|C" } << QStringList { "跳过无效的字幕条目，部分编号：2" };
    QTest::newRow("overlap: compared with the end of the cue kept, not of the cue dropped")
        << QByteArray("1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:02,000 --> 00:00:08,000\nB\n\n"
                      "3\n00:00:06,000 --> 00:00:07,000\nC\n\n4\n00:00:06,500 --> 00:00:09,000\nD\n\n")
        << QStringList { "1|1000|5000|A", "3|6000|7000|C" }
        << QStringList { "跳过无效的字幕条目，部分编号：2", "跳过无效的字幕条目，部分编号：4" };
    QTest::newRow("first cue at zero is kept") << QByteArray("1\n00:00:00,000 --> 00:00:00,000\nA\n\n")
                                               << QStringList { "1|0|0|A" } << none;
    QTest::newRow("broken cues are skipped")
        << QByteArray("1\n0:00:01,000 --> 00:00:02,000\nOne-digit hour\n\n2\n00:00:01.000 --> 00:00:02,000\nPoint\n\n"
           "3\n00:00:03,000 -> 00:00:04,000\nShort arrow\n\nno number\n00:00:05,000 --> 00:00:06,000\nNone\n\n"
           "4\n00:00:07,000 --> 00:00:08,000\nGood\n\n")
        << QStringList { "4|7000|8000|Good" } << none;
    QTest::newRow("number line must come right before the time line")
        << "1\n\n" + t + "\nA\n\n" << QStringList {} << none;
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

    for (const QString& debugLine : debugLines)
        QTest::ignoreMessage(QtDebugMsg, debugLine.toUtf8().constData());
    QCOMPARE(describe(parseBytes(input)), cues);
}

void TestSrt::readOpenedWithoutTextMode()
{
    const QByteArray input = QByteArray("\xEF\xBB\xBF" "1\r\n") + timeLine + "\r\nA\r\nB\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nC\r\n";
    QCOMPARE(describe(parseBytes(input, QIODevice::NotOpen)), (QStringList { "1|1000|2000|A\\nB", "2|3000|4000|C" }));
}

void TestSrt::readRules()
{
    QCOMPARE(SRT::SrtParser::calculateTime("25", "00", "00", "000"), qint64(90000000));
    QCOMPARE(SRT::SrtParser::calculateTime("00", "75", "99", "001"), qint64(4599001));
    QCOMPARE(SRT::SrtParser::formatText(" a\n "), QStringLiteral(" a\n "));

    const SRT::SubtitleItem earlier { 1, 1000, 5000, "A" };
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
        const QByteArray bytes = QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
        QCOMPARE(describe(parseBytes(bytes)), (QStringList { "1|1000|2000|我不知道", "2|3000|4000|čaj" }));
    }
}

// A line of nothing but spaces or tabs is a blank line: it ends the cue.
void TestSrt::readSeparatorOfSpaces_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("cues");

    const QByteArray t(timeLine);
    const QByteArray second("2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n");
    const QStringList both { "1|1000|2000|Hello", "2|3000|4000|World" };
    QTest::newRow("spaces") << "1\n" + t + "\nHello\n   \n" + second << both;
    QTest::newRow("tab") << "1\n" + t + "\nHello\n\t\n" + second << both;
    QTest::newRow("spaces and tabs, CR LF")
        << "1\r\n" + t + "\r\nHello\r\n \t \r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n\r\n" << both;
    QTest::newRow("after a two-line text")
        << "1\n" + t + "\nHello\nthere\n  \n" + second << QStringList { "1|1000|2000|Hello\\nthere", "2|3000|4000|World" };
    QTest::newRow("right after the time line: an empty text")
        << "1\n" + t + "\n  \n" + second << QStringList { "1|1000|2000|", "2|3000|4000|World" };
    QTest::newRow("last line of the file, no line feed")
        << "1\n" + t + "\nHello\n \t" << QStringList { "1|1000|2000|Hello" };
    QTest::newRow("text lines with spaces stay text")
        << "1\n" + t + "\n  Hello\n  x  \n\n" << QStringList { "1|1000|2000|  Hello\\n  x  " };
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
    QVERIFY(file.seek(0));

    QTest::ignoreMessage(QtDebugMsg, "跳过无效的字幕条目，部分编号：2");
    QTest::ignoreMessage(QtDebugMsg, "跳过无效的字幕条目，部分编号：7");
    std::vector<qint64> skipped { 99 }; // what was there before is replaced
    const std::vector<SRT::SubtitleItem> cues = SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"), &skipped);
    QCOMPARE(describe(cues), (QStringList { "1|1000|5000|A", "3|5000|6000|C" }));
    QCOMPARE(skipped, (std::vector<qint64> { 2, 7 }));
}

void TestSrt::write_data()
{
    QTest::addColumn<My_video_subORC>("document");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("srt");

    const QString block = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\n%1\n\n");
    const My_video_subORC hello = document({}, { line(1000, 2500, "Hello") });
    for (int mode : { OnlyRaw, OnlyTranslation, TranslationBelow, TranslationAbove })
        QTest::addRow("no target, layout %d", mode) << hello << mode << block.arg("Hello");

    const My_video_subORC translated = document({ "ja", "en" }, { line(1000, 2500, "Hello", "こんにちは") });
    QTest::newRow("source only") << translated << int(OnlyRaw) << block.arg("Hello");
    QTest::newRow("translation only") << translated << int(OnlyTranslation) << block.arg("こんにちは");
    QTest::newRow("translation below") << translated << int(TranslationBelow) << block.arg("Hello\nこんにちは");
    QTest::newRow("translation above") << translated << int(TranslationAbove) << block.arg("こんにちは\nHello");
    QTest::newRow("unknown layout writes the translation") << translated << 7 << block.arg("こんにちは");

    const My_video_subORC untranslated = document({ "ja" }, { line(1000, 2500, "Hello", QString()) });
    QTest::newRow("missing translation, translation only") << untranslated << int(OnlyTranslation) << block.arg("");
    QTest::newRow("missing translation, below") << untranslated << int(TranslationBelow) << block.arg("Hello");
    QTest::newRow("missing translation, above") << untranslated << int(TranslationAbove) << block.arg("Hello");
    QTest::newRow("translation of another language is not used")
        << document({ "en" }, { line(1000, 2500, "Hello", "こんにちは") }) << int(OnlyTranslation) << block.arg("");

    QTest::newRow("bodies trimmed, inner blank lines stay")
        << document({}, { line(1000, 2500, " \n\tA\n\nB  \n\n") }) << int(OnlyRaw) << block.arg("A\n\nB");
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
    for (int i = 0; i < 101; ++i) {
        hundredAndOne.subItems.append(line(i, i + 1, "x"));
        numbered += QString::asprintf("%d\n00:00:00,%03d --> 00:00:00,%03d\nx\n\n", i + 1, i, i + 1);
    }
    QTest::newRow("numbers of two and three digits") << hundredAndOne << int(OnlyRaw) << numbered;
    QTest::newRow("times of 24 hours and more keep their hours")
        << document({}, { line(86400000, 359999999, "Late") }) << int(OnlyRaw)
        << "1\n24:00:00,000 --> 99:59:59,999\nLate\n\n";
    QTest::newRow("times the reader cannot take are clamped")
        << document({}, { line(-5, 360000000, "Out") }) << int(OnlyRaw) << "1\n00:00:00,000 --> 99:59:59,999\nOut\n\n";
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
    QCOMPARE(imported.getSRT_string(OnlyRaw), QString::fromUtf8(input).replace("5\n", "1\n").replace("9\n", "2\n").replace("12\n", "3\n"));
}

void TestSrt::writerTimesMatchSubtitleTime()
{
    My_video_subORC sample;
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
    QTest::newRow("text that looks like a cue")
        << document({}, { line(0, 1000, "1\n00:00:05,000 --> 00:00:06,000"), line(1000, 2000, "After") });
}

void TestSrt::roundTrip()
{
    QFETCH(My_video_subORC, document);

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

QUILLCAST_TEST_MAIN(TestSrt)
#include "tst_srt.moc"
