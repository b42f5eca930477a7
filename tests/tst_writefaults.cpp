// Faults on the paths that replace a user's file: a draft write and an SRT export on a
// full or nearly full file system, a read-only mount or over an immutable file keep the
// previous file byte for byte and report the failure with the system's reason; a draft
// write killed at any moment leaves the old or the new file, never a mix. A step that fails
// without a system error gives no reason left over from an earlier call.
#include "AtomicFileWriter.h"
#include "CaptionEditVC.h"
#include "DraftTestFiles.h"
#include "DraftsInfo.h"
#include "FileSizeLimit.h"
#include "FixturePath.h"
#include "ModalDriver.h"
#include "QuillcastTestMain.h"
#include "SystemReason.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

using quillcast_test::systemReason;

namespace {

// Set in the environment of the child process that the interruption test kills: the
// content file it writes over and over.
const char* const ChildDraftVariable = "QUILLCAST_WRITEFAULTS_CHILD_DRAFT";

const QString TargetLanguage = QStringLiteral("en");

// One way to make the writes of a folder's files fail.
class WriteFault
{
public:
    enum Kind { FullFileSystem, NearlyFullFileSystem, ReadOnlyMount, ImmutableFile, SizeLimit };

    explicit WriteFault(Kind kind)
        : m_kind(kind)
    {
    }
    ~WriteFault()
    {
        disarm();
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }

    // Makes the folder that the files under test go to. False, with the reason, when
    // this kind of fault cannot be made here.
    bool prepare(const QString& base, QString* whyNot)
    {
        m_folder = QDir(base).filePath(m_kind == SizeLimit ? QStringLiteral("limited") : QStringLiteral("small-fs"));
        if (!QDir().mkpath(m_folder)) {
            *whyNot = QStringLiteral("cannot make ") + m_folder;
            return false;
        }
        if (m_kind == SizeLimit)
            return true;
#ifdef Q_OS_LINUX
        // A file system of 256 KiB that the test can fill: needs the right to mount.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=256k") == 0;
        if (!m_mounted) {
            *whyNot = QStringLiteral("cannot mount a small tmpfs here (no right to mount)");
            return false;
        }
        if (m_kind == ImmutableFile) {
            const QString probe = QDir(m_folder).filePath(QStringLiteral("probe"));
            const bool flagged = QFile(probe).open(QIODevice::WriteOnly) && setImmutable(probe, true);
            setImmutable(probe, false);
            QFile::remove(probe);
            if (!flagged) {
                *whyNot = QStringLiteral("cannot make a file immutable here");
                return false;
            }
        }
        return true;
#else
        *whyNot = QStringLiteral("mounting a small file system is only done on Linux");
        return false;
#endif
    }

    QString folder() const { return m_folder; }

    // From now on no file can grow beyond `largestFile` bytes (the size limit), no byte
    // more fits (the full file system) or only what fits in `largestFile` (the nearly full
    // one, rounded down to whole pages), nothing in the folder can be written (the
    // read-only mount), or its files can be neither replaced nor written (immutable).
    bool arm(qint64 largestFile)
    {
        m_armed = true; // what a failure here did half is undone by disarm() too
        switch (m_kind) {
        case SizeLimit:
            m_sizeLimit.emplace(rlim_t(largestFile));
            return true;
        case FullFileSystem:
        case NearlyFullFileSystem:
            return fill(m_kind == FullFileSystem ? 0 : largestFile / 4096 * 4096);
        case ReadOnlyMount:
            return remount(true);
        case ImmutableFile:
            m_immutable = files();
            return std::all_of(m_immutable.cbegin(), m_immutable.cend(),
                               [this](const QString& name) { return setImmutable(QDir(m_folder).filePath(name), true); });
        }
        return false;
    }

    void disarm()
    {
        if (!m_armed)
            return;
        m_armed = false;
        m_sizeLimit.reset();
        if (m_kind == ReadOnlyMount)
            remount(false);
        for (const QString& name : std::exchange(m_immutable, {}))
            setImmutable(QDir(m_folder).filePath(name), false);
        QFile::remove(fillerPath());
    }

    // The folder's files other than the filler.
    QStringList files() const
    {
        QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

private:
    QString fillerPath() const { return QDir(m_folder).filePath(QStringLiteral("filler")); }

    // Fills what is left with one file, written until the file system refuses, then gives
    // `room` bytes back.
    bool fill(qint64 room)
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
        while (filler.write(block.constData(), 1) == 1) { }
        return room == 0 || filler.resize(qMax<qint64>(0, filler.size() - room));
    }

    bool remount(bool readOnly) const
    {
#ifdef Q_OS_LINUX
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags, "size=256k") == 0;
#else
        Q_UNUSED(readOnly);
        return false;
#endif
    }

    static bool setImmutable(const QString& path, bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return set;
#else
        Q_UNUSED(path);
        Q_UNUSED(on);
        return false;
#endif
    }

    Kind m_kind;
    QString m_folder;
    bool m_mounted = false;
    bool m_armed = false;
    QStringList m_immutable; // the files made immutable by arm()
    std::optional<FileSizeLimit> m_sizeLimit;
};

// A draft entry read from `path`, every line translated.
bool readTranslated(DraftsInfo& entry, const QString& path)
{
    entry.draft_name = QStringLiteral("Trip");
    entry.draft_json_file = path;
    if (!entry.readDraft())
        return false;
    entry.subtitles.setTranslate_languages(TargetLanguage);
    for (My_video_subItem& line : entry.subtitles.subItems)
        line.translations.insert(TargetLanguage, QStringLiteral("[en] ") + line.rawText);
    return true;
}

QByteArray readAll(const QString& path)
{
    return DraftTestFiles::readBytes(path);
}

// The draft fixture grown to some megabytes: its first source text track gets `copies`
// more segments, each with a text material of its own.
QJsonObject largeDraft(int copies)
{
    QJsonObject root = DraftTestFiles::fixtureJson(QStringLiteral("draft_content.json"));
    QJsonObject materials = root.value(QLatin1String("materials")).toObject();
    QJsonArray texts = materials.value(QLatin1String("texts")).toArray();
    QJsonArray tracks = root.value(QLatin1String("tracks")).toArray();
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        QJsonObject track = tracks.at(t).toObject();
        if (track.value(QLatin1String("type")).toString() != QLatin1String("text"))
            continue;
        QJsonArray segments = track.value(QLatin1String("segments")).toArray();
        const QJsonObject segment = segments.first().toObject();
        const QJsonObject material = texts.first().toObject();
        for (int i = 0; i < copies; ++i) {
            const QString materialId = QStringLiteral("M-COPY-%1").arg(i);
            QJsonObject newMaterial = material;
            newMaterial.insert(QLatin1String("id"), materialId);
            texts.append(newMaterial);
            QJsonObject newSegment = segment;
            newSegment.insert(QLatin1String("id"), QStringLiteral("S-COPY-%1").arg(i));
            newSegment.insert(QLatin1String("material_id"), materialId);
            newSegment.insert(QLatin1String("target_timerange"),
                              QJsonObject { { QLatin1String("start"), 10'000'000 + qint64(i) * 1'000'000 },
                                            { QLatin1String("duration"), 900'000 } });
            segments.append(newSegment);
        }
        track.insert(QLatin1String("segments"), segments);
        tracks.replace(t, track);
        break;
    }
    materials.insert(QLatin1String("texts"), texts);
    root.insert(QLatin1String("materials"), materials);
    root.insert(QLatin1String("tracks"), tracks);
    return root;
}

// Counts of what a content file holds, to tell a draft as read from one with translations.
struct DraftShape
{
    qsizetype tracks = -1;
    qsizetype materials = -1;
    friend bool operator==(const DraftShape& a, const DraftShape& b)
    {
        return a.tracks == b.tracks && a.materials == b.materials;
    }
};

DraftShape shapeOf(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject root = document.object();
    return { root.value(QLatin1String("tracks")).toArray().size(),
             root.value(QLatin1String("materials")).toObject().value(QLatin1String("texts")).toArray().size() };
}

// The child's side of the interruption test: writes translations and restores, in turn,
// until it is killed. Announces its HOME (for the parent to clean) before the first write.
[[noreturn]] void writeDraftUntilKilled(const QString& path)
{
    // The test framework prints debug lines on standard output, which is the parent's.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    DraftsInfo entry;
    if (!readTranslated(entry, path)) {
        std::fprintf(stdout, "failed %s\n", qPrintable(entry.errorString));
        std::fflush(stdout);
        std::_Exit(2);
    }
    std::fprintf(stdout, "ready %s\n", qgetenv("HOME").constData());
    std::fflush(stdout);
    // "<" before each write and ">" after it tell the parent where the kill came.
    for (bool translate = true;; translate = !translate) {
        std::fputc('<', stdout);
        std::fflush(stdout);
        if (!(translate ? entry.draft.saveDraft(entry.subtitles, TranslationBelow) : entry.draft.saveRawDraft())) {
            std::fprintf(stdout, "failed %s\n", qPrintable(entry.draft.errorString));
            std::fflush(stdout);
            std::_Exit(3);
        }
        std::fputc('>', stdout);
        std::fflush(stdout);
    }
}

} // namespace

class TestWriteFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void draftWriteFailsWhole_data();
    void draftWriteFailsWhole();
    void srtExportFailsWhole_data();
    void srtExportFailsWhole();
    void killedDraftWriteLeavesOldOrNew();
    void staleSystemErrorIsNoReason_data();
    void staleSystemErrorIsNoReason();

private:
    void addFaultRows();
    std::unique_ptr<WriteFault> makeFault(QString* whyNot);

    // Made by the test process only: a killed child would leave its own behind.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWriteFaults::initTestCase()
{
    const QByteArray childDraft = qgetenv(ChildDraftVariable);
    if (!childDraft.isEmpty())
        writeDraftUntilKilled(QString::fromLocal8Bit(childDraft));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWriteFaults::cleanup()
{
    // Each test's files go; a fault's folder is unmounted when its test ends.
    for (const QString& name : QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(m_dir->filePath(name)).removeRecursively();
}

void TestWriteFaults::addFaultRows()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("errorNumber"); // the system's reason, which the user is told
    QTest::newRow("full file system") << int(WriteFault::FullFileSystem) << ENOSPC;
    QTest::newRow("nearly full file system") << int(WriteFault::NearlyFullFileSystem) << ENOSPC;
    QTest::newRow("read-only mount") << int(WriteFault::ReadOnlyMount) << EROFS;
    QTest::newRow("immutable file") << int(WriteFault::ImmutableFile) << EPERM;
    QTest::newRow("file size limit") << int(WriteFault::SizeLimit) << EFBIG;
}

std::unique_ptr<WriteFault> TestWriteFaults::makeFault(QString* whyNot)
{
    QFETCH(int, fault);
    auto made = std::make_unique<WriteFault>(WriteFault::Kind(fault));
    if (!made->prepare(m_dir->path(), whyNot))
        return nullptr;
    return made;
}

void TestWriteFaults::draftWriteFailsWhole_data()
{
    addFaultRows();
}

void TestWriteFaults::draftWriteFailsWhole()
{
    QString whyNot;
    const std::unique_ptr<WriteFault> fault = makeFault(&whyNot);
    if (!fault)
        QSKIP(qPrintable(whyNot));
    const QString path = DraftTestFiles::copyFixture(QStringLiteral("draft_content.json"), fault->folder());
    QVERIFY(!path.isEmpty());
    const QByteArray before = readAll(path);
    DraftsInfo entry;
    QVERIFY2(readTranslated(entry, path), qPrintable(entry.errorString));
    const QStringList filesBefore = fault->files();

    // The backup (the size of the file as it is) still fits; the new content does not.
    QVERIFY(fault->arm(before.size()));
    const bool translated = entry.draft.saveDraft(entry.subtitles, TranslationBelow);
    const QString translatedError = entry.draft.errorString;
    entry.draft.errorString.clear();
    const bool restored = entry.draft.saveRawDraft();
    fault->disarm();

    QFETCH(int, errorNumber);
    const QString reason = systemReason(errorNumber);
    QVERIFY(!translated);
    QCOMPARE(translatedError, QStringLiteral("无法保存文件:") + path + "\n" + reason);
    QVERIFY(!restored);
    QCOMPARE(entry.draft.errorString, QStringLiteral("无法保存文件:") + path + "\n" + reason);
    QCOMPARE(readAll(path), before);
    QCOMPARE(fault->files(), filesBefore); // no temporary file left behind

    // With room again, the same write goes through.
    QVERIFY(entry.draft.saveDraft(entry.subtitles, TranslationBelow));
    QVERIFY(readAll(path) != before);
}

void TestWriteFaults::srtExportFailsWhole_data()
{
    addFaultRows();
}

void TestWriteFaults::srtExportFailsWhole()
{
    QString whyNot;
    const std::unique_ptr<WriteFault> fault = makeFault(&whyNot);
    if (!fault)
        QSKIP(qPrintable(whyNot));
    const QString path = QDir(fault->folder()).filePath(QStringLiteral("old.srt"));
    const QByteArray before("1\n00:00:01,000 --> 00:00:02,000\nold\n\n");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), qint64(before.size()));
    }

    CaptionEditVC page;
    page.show();
    ModalDriver driver;
    driver.chooseFile(quillcast_test::fixturePath(QStringLiteral("srtpage/sample.srt")));
    QTest::mouseClick(page.findChild<QPushButton*>("Import_pushButton"), Qt::LeftButton);
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(page.document()->subItems.size(), 3);
    QTest::mouseClick(page.findChild<QRadioButton*>("outRawradioButton"), Qt::LeftButton, {}, QPoint(6, 6));

    QVERIFY(fault->arm(before.size()));
    driver.chooseFile(path);
    driver.accept(); // replace the existing file
    driver.accept(); // the failure box
    QTest::mouseClick(page.findChild<QPushButton*>("saveDraft_pushButton"), Qt::LeftButton);
    const bool answered = driver.waitAllAnswered();
    fault->disarm();

    QFETCH(int, errorNumber);
    const QString reason = systemReason(errorNumber);
    QVERIFY(answered);
    QCOMPARE(driver.seen.last().title, QStringLiteral("导出失败"));
    QCOMPARE(driver.seen.last().text, QStringLiteral("无法保存文件:") + path + "\n" + reason);
    QCOMPARE(readAll(path), before);
    QCOMPARE(fault->files(), QStringList { QStringLiteral("old.srt") });
}

void TestWriteFaults::killedDraftWriteLeavesOldOrNew()
{
    const QString folder = m_dir->filePath(QStringLiteral("interrupted"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = DraftTestFiles::writeContent(folder, QStringLiteral("draft_content.json"), largeDraft(600));
    QVERIFY(!path.isEmpty());
    const QByteArray original = readAll(path);

    // Each child starts from this file and writes in turn the draft with one set of
    // translated tracks (new ids each time, so told by its shape) and the draft as read
    // (as the restore writes it). One write of each here, timed, to spread the kills.
    DraftsInfo entry;
    QVERIFY(readTranslated(entry, path));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(entry.draft.saveDraft(entry.subtitles, TranslationBelow));
    const DraftShape translated = shapeOf(readAll(path));
    QVERIFY(entry.draft.saveRawDraft());
    const int pairMs = int(timer.elapsed());
    const QByteArray restored = readAll(path);
    QVERIFY(!(translated == shapeOf(restored)));

    int killedMidWrite = 0;
    for (int round = 0; round < 10; ++round) {
        {
            QFile reset(path);
            QVERIFY(reset.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(reset.write(original), qint64(original.size()));
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildDraftVariable), path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Its initTestCase writes until killed; the function named is never reached.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("draftWriteFailsWhole") });
        QVERIFY(child.waitForStarted());
        // The test framework's own lines come first.
        QByteArray ready;
        while (!ready.startsWith("ready ") && !ready.startsWith("failed")) {
            if (child.canReadLine())
                ready = child.readLine();
            else if (!child.waitForReadyRead(60000))
                break;
        }
        QVERIFY2(ready.startsWith("ready "), ready.constData());
        const QString childHome = QString::fromLocal8Bit(ready.mid(6).trimmed());

        QTest::qWait(QRandomGenerator::global()->bounded(2 * pairMs + 1));
        child.kill();
        QVERIFY(child.waitForFinished(30000));

        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(!output.contains("failed"), output.constData());
        killedMidWrite += output.endsWith('<') ? 1 : 0;
        QVERIFY(childHome.startsWith(QDir::tempPath()));
        QDir(childHome).removeRecursively();

        const QByteArray now = readAll(path);
        const bool whole = now == original || now == restored || shapeOf(now) == translated;
        QVERIFY2(whole, qPrintable(QStringLiteral("round %1: a mix of %2 bytes").arg(round).arg(now.size())));
        // Where temporary files have names, a killed write leaves one; it is not the draft.
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            if (name != QLatin1String("draft_content.json"))
                QFile::remove(QDir(folder).filePath(name));
        }
    }
    // Writing is most of what the child does: some kills must have come in the middle of one.
    QVERIFY2(killedMidWrite > 0, "no child was killed while writing");
}

void TestWriteFaults::staleSystemErrorIsNoReason_data()
{
    QTest::addColumn<bool>("targetIsFolder"); // refused by Qt itself, no system call failing
    QTest::addColumn<bool>("producerWrites"); // some bytes before the producer gives up
    QTest::newRow("producer gives up at once") << false << false;
    QTest::newRow("producer gives up after writing") << false << true;
    QTest::newRow("target is a folder") << true << false;
}

void TestWriteFaults::staleSystemErrorIsNoReason()
{
    QFETCH(bool, targetIsFolder);
    QFETCH(bool, producerWrites);
    const QString folder = m_dir->filePath(QStringLiteral("stale-reason"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("target"));
    const QByteArray before("kept as it was\n");
    if (targetIsFolder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
    }

    // Left over from an earlier call that has nothing to do with this write.
    errno = ENOSPC;
    const AtomicFileWriter::Result result = AtomicFileWriter::write(path, [producerWrites](QIODevice& file) {
        if (producerWrites)
            file.write("part of it");
        return false;
    });
    QVERIFY(!result);
    QVERIFY(!result.errorString.isEmpty());
    // No system reason at all: neither the one from before the write nor one that a step
    // before the failing one left behind where it succeeded.
    int leftOver = 0;
    for (int number = 1; number < 256 && !leftOver; ++number)
        leftOver = result.errorString == systemReason(number) ? number : 0;
    QVERIFY2(!leftOver, qPrintable(QStringLiteral("errno %1: ").arg(leftOver) + result.errorString));
    if (!targetIsFolder)
        QCOMPARE(readAll(path), before);
}

QUILLCAST_TEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
