/*
 * Tests the FFMPEGTest page by running a shell script from the fixtures under /bin/sh and handing
 * its QProcess to the page through setProcess. FakeFfmpeg writes a report text and raw rgb24 frame
 * bytes into a temporary directory, then passes both paths and a list of chunk sizes to the
 * script. Its go() writes a newline to release the next chunk, so each case decides when bytes
 * reach the page. The cases check what the page derives from that output: duration, frame size and
 * rate, label text, frame buffer, count of aligned reads and the frame runTask shows. Cases that
 * call runFFMPEG check only the program and arguments it sets.
 */
#include "QuillcastTestMain.h"

#include "FFMPEGTest.h"
#include "FixturePath.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Passed to /bin/sh as its first argument, followed by the report path, the frames path and one
// argument per chunk.
const QString kFakeFfmpeg = quillcast_test::fixturePath(QStringLiteral("ffmpegtest/fake_ffmpeg.sh"));

// A stream line of the kind the page reads the frame size and rate from.
QString streamLine(const QString& size, const QString& rate)
{
    // Both placeholders are filled in one arg call, so the rate appears twice; streamLine("2x2",
    // "1") yields "..., rgb24, 2x2, 1 fps, 1 tbr".
    return QStringLiteral("  Stream #0:0(und): Video: rawvideo (RGB[24] / 0x18424752), rgb24, %1, %2 fps, %2 tbr\n").arg(size, rate);
}

QRgb pixelOf(int frame, int x, int y)
{
    // Each channel depends on the frame and the position, so frames and pixels in these small
    // images differ; frame 1 at x 2, y 1 gives red 160, green 67, blue 101.
    return qRgb(30 * x + 100 * frame, 60 * y + 7, 200 - 50 * x + frame);
}

// Frames as ffmpeg's rgb24 writes them: packed rows from the top, three bytes a pixel.
QByteArray rgb24Frames(int width, int height, int count)
{
    // Bytes run frame by frame, then row by row, in red, green, blue order, so a 2 x 2 frame takes
    // 12 bytes and rgb24Frames(2, 2, 5) gives 60.
    QByteArray bytes;
    for (int f = 0; f < count; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = pixelOf(f, x, y);
                bytes.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
            }
    return bytes;
}

QImage expectedFrame(int width, int height, int frame)
{
    // Format_RGB888 matches the byte order above, and the tests convert the label's pixmap to the
    // same format, so a format difference cannot make the comparison fail.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixelOf(frame, x, y));
    return image;
}

// Runs the stand-in ffmpeg, attached to `page`, with the given report and frames.
class FakeFfmpeg
{
public:
    // The files are written and the process is handed to the page before start is called, so the
    // script can only write output once the page holds its process.
    FakeFfmpeg(FFMPEGTest& page, const QString& report, const QByteArray& frames, const QStringList& chunks)
    {
        QVERIFY(m_dir.isValid());
        writeFile("report.txt", report.toUtf8());
        writeFile("frames.rgb", frames);
        // The process is created without a parent. destroyedWhileProcessRuns expects the page to
        // delete it, and the QPointer then reads null rather than dangling.
        process = new QProcess;
        page.setProcess(process);
        process->start("/bin/sh", QStringList { kFakeFfmpeg, m_dir.filePath("report.txt"), m_dir.filePath("frames.rgb") } + chunks);
        QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
    }
    // Lets the stand-in send its next waiting chunk.
    void go() { process->write("\n"); }
    // True once the stand-in has ended and all its output has been delivered.
    bool waitFinished() { return process->state() == QProcess::NotRunning || process->waitForFinished(); }

    QPointer<QProcess> process;

private:
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // QFile closes the file when it leaves scope, so the bytes are on disk before the script
        // starts.
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_dir;
};

QLabel* labelOf(FFMPEGTest& page)
{
    return page.findChild<QLabel*>("label");
}

} // namespace

class TstFfmpegTest : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void slotsWithoutProcessDoNothing();
    void reportParsing_data();
    void reportParsing();
    void alignedReads_data();
    void alignedReads();
    void runFfmpegArguments_data();
    void runFfmpegArguments();
    void runFfmpegStopsEarlierRunAndEmptiesBuffer();
    void destroyedWhileProcessRuns();
    void shownFrame_data();
    void shownFrame();
    void runTaskWaitsForFramesStillComing();
};

// Checks the form's fixed geometry and texts and that it has no layout. It also checks that
// clicking the button without a process leaves none, and that ffmpegPath points to
// ../Resources/ffmpeg beside the application binary.
void TstFfmpegTest::form()
{
    FFMPEGTest page;
    QCOMPARE(page.size(), QSize(704, 517));
    QVERIFY(!page.layout());
    QLabel* label = labelOf(page);
    QVERIFY(label);
    QCOMPARE(label->text(), QString("TextLabel"));
    QCOMPARE(label->geometry(), QRect(290, 170, 58, 16));
    auto* button = page.findChild<QPushButton*>("pushButton");
    QVERIFY(button);
    QCOMPARE(button->text(), QString("PushButton"));
    QCOMPARE(button->geometry(), QRect(280, 290, 100, 32));
    button->click();
    QVERIFY(!page.process());
    QVERIFY(page.ffmpegPath().endsWith("/../Resources/ffmpeg"));
    QVERIFY(page.ffmpegPath().startsWith(QCoreApplication::applicationDirPath()));
}

// Before any process is set, these slots must leave the label text, buffer, width and aligned
// count at their starting values.
void TstFfmpegTest::slotsWithoutProcessDoNothing()
{
    FFMPEGTest page;
    page.onReadyReadStandardOutput();
    page.onReadyReadStandardError();
    page.runTask();
    QCOMPARE(labelOf(page)->text(), QString("TextLabel"));
    QVERIFY(page.frameBuffer().isEmpty());
    QCOMPARE(page.frameWidth(), 0);
    QCOMPARE(page.alignedReads(), 0);
}

void TstFfmpegTest::reportParsing_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("fps");

    QFile sample(quillcast_test::fixturePath(QStringLiteral("ffmpegtest/report.txt")));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QTest::newRow("ffmpeg's report") << QString::fromUtf8(sample.readAll()) << qint64(62500) << 1920 << 1080 << 29.97f;
    QTest::newRow("whole frame rate") << "  Duration: 00:00:10.00, start: 0\n" + streamLine("1280x720", "25")
                                      << qint64(10000) << 1280 << 720 << 25.0f;
    // Ten hours plus 500 ms is 36000500 ms.
    QTest::newRow("ten hours") << "  Duration: 10:00:00.50, start: 0\n" + streamLine("640x360", "23.976")
                               << qint64(36000500) << 640 << 360 << 23.976f;
    // The width overflows int and reads as 0, while the height and rate are still parsed.
    QTest::newRow("width too large for an int") << "  Duration: 00:00:01.00\n" + streamLine("99999999999x1080", "30")
                                                << qint64(1000) << 0 << 1080 << 30.0f;
    QTest::newRow("no stream line") << "  Duration: 00:02:00.99, start: 0\n" << qint64(120990) << 0 << 0 << 0.0f;
    QTest::newRow("nothing to read") << "Unknown option\n" << qint64(0) << 0 << 0 << 0.0f;
}

void TstFfmpegTest::reportParsing()
{
    QFETCH(QString, report);
    QFETCH(qint64, durationMs);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, fps);

    FFMPEGTest page;
    page.resize(500, 300);
    // With no frames and no chunks, the script only delivers the report; the label must then show
    // it verbatim and fill the 500 x 300 page.
    FakeFfmpeg run(page, report, {}, {});
    QVERIFY(run.waitFinished());

    QCOMPARE(page.durationMs(), durationMs);
    QCOMPARE(page.frameWidth(), width);
    QCOMPARE(page.frameHeight(), height);
    QCOMPARE(page.fps(), fps);
    QCOMPARE(labelOf(page)->text(), report);
    QCOMPARE(labelOf(page)->size(), QSize(500, 300));
}

void TstFfmpegTest::alignedReads_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("aligned");
    // A 2 x 2 frame is 12 bytes.
    QTest::newRow("whole, half, half, two, part") << "2x2" << QStringList { "12", "6", "6", "24", "5" } << 3;
    QTest::newRow("never whole") << "2x2" << QStringList { "5", "5", "5" } << 0;
    // Without a stream line the frame size is 0, so bytes are appended but no read is counted.
    QTest::newRow("size unknown: only appended") << "" << QStringList { "12", "12" } << 0;
}

void TstFfmpegTest::alignedReads()
{
    QFETCH(QString, size);
    QFETCH(QStringList, chunks);
    QFETCH(int, aligned);

    QString report = "  Duration: 00:00:01.00\n";
    if (!size.isEmpty())
        report += streamLine(size, "1");
    FFMPEGTest page;
    FakeFfmpeg run(page, report, rgb24Frames(2, 2, 5), chunks);
    // Waiting for the report first makes the frame size known before any frame byte arrives.
    QTRY_VERIFY(labelOf(page)->text().contains("Duration"));

    // One chunk at a time, so that each read of the page sees exactly one chunk.
    qsizetype expected = 0;
    for (const QString& chunk : chunks) {
        run.go();
        expected += chunk.toInt();
        QTRY_COMPARE(page.frameBuffer().size(), expected);
    }
    QVERIFY(run.waitFinished());
    QCOMPARE(page.alignedReads(), aligned);
    // The buffer keeps bytes in arrival order, so it equals the first `expected` bytes of the
    // frames file.
    QCOMPARE(page.frameBuffer(), rgb24Frames(2, 2, 5).left(expected));
}

void TstFfmpegTest::runFfmpegArguments_data()
{
    QTest::addColumn<long>("in");
    QTest::addColumn<long>("out");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    // Start is in / 1000 seconds and length is (out - in) / 1000, written without trailing zeros:
    // 1500 and 4500 give 1.5 and 3.
    QTest::newRow("1500 to 4500 ms") << 1500L << 4500L << "1.5" << "3";
    QTest::newRow("defaults") << 0L << 0L << "0" << "0";
    QTest::newRow("a minute in") << 60000L << 61234L << "60" << "1.234";
    QTest::newRow("an hour in") << 3600000L << 3600001L << "3600" << "0.001";
}

// ffmpeg is not there, so the start fails; what was asked of it is still known.
void TstFfmpegTest::runFfmpegArguments()
{
    QFETCH(long, in);
    QFETCH(long, out);
    QFETCH(QString, start);
    QFETCH(QString, length);

    FFMPEGTest page;
    // A zero pair selects the overload without arguments, whose expected start and length are both
    // 0.
    if (in == 0 && out == 0)
        page.runFFMPEG();
    else
        page.runFFMPEG(in, out);
    QProcess* process = page.process();
    QVERIFY(process);
    QCOMPARE(process->program(), FFMPEGTest::ffmpegPath());
    QVERIFY(FFMPEGTest::inputVideoPath().endsWith(".mp4"));
    const QStringList expected { "-i", FFMPEGTest::inputVideoPath(), "-ss", start, "-t", length, "-f", "image2pipe",
                                 "-pix_fmt", "rgb24", "-vcodec", "rawvideo", "-" };
    QCOMPARE(process->arguments(), expected);
    QVERIFY(process->waitForFinished(5000) || process->state() == QProcess::NotRunning);
}

// The script is left waiting after its first 12 bytes, so runFFMPEG meets a running process.
void TstFfmpegTest::runFfmpegStopsEarlierRunAndEmptiesBuffer()
{
    FFMPEGTest page;
    FakeFfmpeg run(page, "  Duration: 00:00:01.00\n" + streamLine("2x2", "1"), rgb24Frames(2, 2, 2), { "12", "12" });
    run.go();
    QTRY_COMPARE(page.frameBuffer().size(), 12);
    QCOMPARE(run.process->state(), QProcess::Running);

    page.runFFMPEG(0, 1000);
    QVERIFY(page.frameBuffer().isEmpty());
    QCOMPARE(page.process()->program(), FFMPEGTest::ffmpegPath());
    QVERIFY(page.process()->waitForFinished(5000) || page.process()->state() == QProcess::NotRunning);
    // The wait lets any late output of the earlier run be delivered; the buffer must still be
    // empty afterwards, so none of that output is appended.
    QTest::qWait(50);
    QVERIFY(page.frameBuffer().isEmpty());
}

// The script is still waiting for its second chunk when the page goes out of scope; the null
// QPointer shows that the page deleted the process along with itself.
void TstFfmpegTest::destroyedWhileProcessRuns()
{
    QPointer<QProcess> process;
    {
        FFMPEGTest page;
        FakeFfmpeg run(page, "  Duration: 00:00:01.00\n" + streamLine("2x2", "1"), rgb24Frames(2, 2, 2), { "12", "12" });
        run.go();
        QTRY_COMPARE(page.frameBuffer().size(), 12);
        process = run.process;
        QCOMPARE(process->state(), QProcess::Running);
    }
    QVERIFY(process.isNull());
}

void TstFfmpegTest::shownFrame_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("lastShown");
    // 30 seconds of frames: 0.9, 1.5 and 3.
    QTest::newRow("first frame only") << "0.03" << 0;
    QTest::newRow("second frame") << "0.05" << 1;
    // Only two frames are decoded, so asking for a later one still shows frame 1.
    QTest::newRow("more asked than decoded") << "0.1" << 1;
}

// 3 pixels of 3 bytes make rows of 9 bytes, which QImage pads to 12.
void TstFfmpegTest::shownFrame()
{
    QFETCH(QString, rate);
    QFETCH(int, lastShown);

    FFMPEGTest page;
    FakeFfmpeg run(page, "  Duration: 00:00:02.00\n" + streamLine("3x2", rate), rgb24Frames(3, 2, 2), { "36" });
    QTRY_COMPARE(page.frameWidth(), 3);
    run.go();
    QVERIFY(run.waitFinished());
    // The 36 bytes are two frames of 3 x 2 pixels at 3 bytes each.
    QCOMPARE(page.frameBuffer().size(), 36);

    page.runTask();
    QLabel* label = labelOf(page);
    // runTask must size the label to the frame and set the chosen frame as its pixmap.
    QCOMPARE(label->size(), QSize(3, 2));
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_RGB888), expectedFrame(3, 2, lastShown));
}

// Only the first 18-byte chunk, one whole 3 x 2 frame, is released with go(). At rate 0.05 runTask
// wants frame 1, and the buffer reaching 36 bytes by the time runTask returns shows it read the
// rest of the output itself.
void TstFfmpegTest::runTaskWaitsForFramesStillComing()
{
    FFMPEGTest page;
    FakeFfmpeg run(page, "  Duration: 00:00:02.00\n" + streamLine("3x2", "0.05"), rgb24Frames(3, 2, 2), { "18", "@18" });
    QTRY_COMPARE(page.frameWidth(), 3);
    run.go();
    QTRY_COMPARE(page.frameBuffer().size(), 18);

    page.runTask();
    QCOMPARE(page.frameBuffer().size(), 36);
    QCOMPARE(labelOf(page)->pixmap().toImage().convertToFormat(QImage::Format_RGB888), expectedFrame(3, 2, 1));
}

QUILLCAST_TEST_MAIN(TstFfmpegTest)
#include "tst_ffmpegtest.moc"
