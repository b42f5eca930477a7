/*
 * Tests TaskBasis, a task record with name, description, url, output info, progress and a numeric
 * state, and its static helpers. Those helpers pick an unused file path in a folder by trying a
 * base name, then base_1, base_2 and so on. populate fills a fresh QTemporaryDir for each row, so
 * every case runs against a folder that is removed when the test ends. The state rows show which
 * transitions each setter allows.
 */
#include "QuillcastTestMain.h"

#include "TaskBasis.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Creates the listed files (a name ending in "/" makes a folder) inside `dir`.
void populate(const QTemporaryDir& dir, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // A trailing slash makes a folder, created with mkpath so that nested paths work.
        if (entry.endsWith('/')) {
            QVERIFY(QDir(dir.path()).mkpath(entry));
            continue;
        }
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte is written so that the file exists with content.
        file.write("x");
    }
}

} // namespace

class TstTaskBasis : public QObject
{
    Q_OBJECT
private slots:
    void newRecord();
    void stateChanges_data();
    void stateChanges();
    void availableFilePath_data();
    void availableFilePath();
    void unreadableFileCountsAsFree_data();
    void unreadableFileCountsAsFree();
    void baseNameIsFree_data();
    void baseNameIsFree();
    void availablePathWithoutExtension_data();
    void availablePathWithoutExtension();
};

void TstTaskBasis::newRecord()
{
    TaskBasis task("download", "a video");
    QCOMPARE(task.getName(), std::string("download"));
    QCOMPARE(task.getDescription(), std::string("a video"));
    QCOMPARE(task.getUrl(), std::string());
    QCOMPARE(task.getOutInfo(), std::string());
    // A new task starts in state 0 with progress 0.0.
    QCOMPARE(task.getState(), 0);
    QCOMPARE(task.getProgress(), 0.0);

    task.setName("n");
    task.setDescription("d");
    task.setUrl("https://host/x");
    task.setOutInfo("out");
    task.setProgress(0.5);
    QCOMPARE(task.getName(), std::string("n"));
    QCOMPARE(task.getDescription(), std::string("d"));
    QCOMPARE(task.getUrl(), std::string("https://host/x"));
    QCOMPARE(task.getOutInfo(), std::string("out"));
    QCOMPARE(task.getProgress(), 0.5);
}

void TstTaskBasis::stateChanges_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("state");
    // The state codes are: waiting 1, started 2, finished 3, cancelled 4, error 5.
    QTest::newRow("waiting") << QStringList { "waiting" } << 1;
    QTest::newRow("started") << QStringList { "start" } << 2;
    QTest::newRow("cancelled") << QStringList { "start", "cancel" } << 4;
    QTest::newRow("error") << QStringList { "start", "error" } << 5;
    QTest::newRow("started then finished") << QStringList { "waiting", "start", "finish" } << 3;
    // Finishing takes effect only from the started state; from any other state it is ignored and
    // the state stays.
    QTest::newRow("new cannot finish") << QStringList { "finish" } << 0;
    QTest::newRow("waiting cannot finish") << QStringList { "waiting", "finish" } << 1;
    QTest::newRow("cancelled cannot finish") << QStringList { "start", "cancel", "finish" } << 4;
    QTest::newRow("error cannot finish") << QStringList { "start", "error", "finish" } << 5;
    QTest::newRow("finished stays finished") << QStringList { "start", "finish", "finish" } << 3;
    // Starting is allowed from finished, so a finished task can run again.
    QTest::newRow("a finished task can restart") << QStringList { "start", "finish", "start" } << 2;
}

void TstTaskBasis::stateChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(int, state);
    TaskBasis task("t", "");
    for (const QString& step : steps) {
        if (step == "waiting")
            task.set_stateWaiting();
        else if (step == "start")
            task.set_stateStart();
        else if (step == "cancel")
            task.set_stateCancel();
        else if (step == "error")
            task.set_stateError();
        else if (step == "finish")
            task.set_stateFinished();
    }
    QCOMPARE(task.getState(), state);
}

void TstTaskBasis::availableFilePath_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("expected");
    // Candidates are tried in order: clip.mp4, clip_1.mp4, clip_2.mp4 and so on. The first free
    // one is returned.
    QTest::newRow("empty folder") << QStringList {} << "" << "/clip.mp4";
    QTest::newRow("clip.mp4 and clip_1.mp4 taken") << QStringList { "clip.mp4", "clip_1.mp4" } << "" << "/clip_2.mp4";
    QTest::newRow("only clip_1.mp4 taken") << QStringList { "clip_1.mp4" } << "" << "/clip.mp4";
    // Only the exact extension counts, so clip.srt does not block clip.mp4.
    QTest::newRow("other extension does not count") << QStringList { "clip.srt" } << "" << "/clip.mp4";
    // With clip.mp4 taken, clip_1.mp4 is the next candidate and is free, so clip_2.mp4 being
    // present does not matter.
    QTest::newRow("a gap is not filled") << QStringList { "clip.mp4", "clip_2.mp4" } << "" << "/clip_1.mp4";
    // Folder and file name are joined with a slash without trimming, so a folder that ends in a
    // slash gives a double slash.
    QTest::newRow("trailing slash doubles") << QStringList { "clip.mp4" } << "/" << "//clip_1.mp4";
}

void TstTaskBasis::availableFilePath()
{
    QFETCH(QStringList, present);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    populate(dir, present);
    const std::string folder = (dir.path() + folderSuffix).toStdString();
    QCOMPARE(QString::fromStdString(TaskBasis::getAvailableFilePath(folder, "clip", "mp4")), dir.path() + expected);
}

void TstTaskBasis::unreadableFileCountsAsFree_data()
{
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("no read permission") << false;
    QTest::newRow("link to nothing") << true;
}

// A name that is present but cannot be opened for reading is handed out again.
void TstTaskBasis::unreadableFileCountsAsFree()
{
    QFETCH(bool, danglingLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("clip.mp4");
    if (danglingLink) {
        // The link points at gone.mp4, which is never created.
        QVERIFY(QFile::link(dir.filePath("gone.mp4"), path));
    } else {
        populate(dir, { "clip.mp4" });
        // Only write permission for the owner is left.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QFile probe(path);
        // A user who can still read the file, such as an administrator, would make this case
        // meaningless.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user can read any file");
    }
    QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
    // fileExists reports false for both cases, so getAvailableFilePath hands out the path that is
    // already there.
    QVERIFY(!TaskBasis::fileExists(path.toStdString()));
    QCOMPARE(QString::fromStdString(TaskBasis::getAvailableFilePath(dir.path().toStdString(), "clip", "mp4")), path);
}

void TstTaskBasis::baseNameIsFree_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("free");
    QTest::newRow("empty folder") << QStringList {} << true;
    QTest::newRow("clip.mp4") << QStringList { "clip.mp4" } << false;
    // The base name runs up to the first dot, so clip.tar.gz blocks clip.
    QTest::newRow("clip.tar.gz: base name up to the first dot") << QStringList { "clip.tar.gz" } << false;
    QTest::newRow("clip without suffix") << QStringList { "clip" } << false;
    // fileExists_qt returns true when the name is free, and the comparison is case-sensitive.
    QTest::newRow("case matters") << QStringList { "Clip.mp4" } << true;
    QTest::newRow("longer name") << QStringList { "clip_1.mp4", "clips.mp4" } << true;
    // Folders are ignored even when their name matches.
    QTest::newRow("a folder is not a file") << QStringList { "clip/", "clip.d/" } << true;
}

void TstTaskBasis::baseNameIsFree()
{
    QFETCH(QStringList, present);
    QFETCH(bool, free);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    populate(dir, present);
    QCOMPARE(TaskBasis::fileExists_qt(dir.path(), "clip"), free);
}

void TstTaskBasis::availablePathWithoutExtension_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("expected");
    // The result ends in the base name and a dot with no extension.
    QTest::newRow("empty folder") << QStringList {} << "" << "/clip.";
    QTest::newRow("clip.tar.gz takes clip") << QStringList { "clip.tar.gz" } << "" << "/clip_1.";
    // A file with any extension blocks its base name, so clip and clip_1 are both taken and the
    // count goes on to clip_2.
    QTest::newRow("any extension takes the name") << QStringList { "clip.mp4", "clip_1.srt" } << "" << "/clip_2.";
    QTest::newRow("trailing slash doubles") << QStringList {} << "/" << "//clip.";
}

void TstTaskBasis::availablePathWithoutExtension()
{
    QFETCH(QStringList, present);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    populate(dir, present);
    const QString folder = dir.path() + folderSuffix;
    QCOMPARE(TaskBasis::getAvailableFilePath_no_ext_qt(folder, "clip", "mp4"), dir.path() + expected);
    // The extension argument changes nothing.
    QCOMPARE(TaskBasis::getAvailableFilePath_no_ext_qt(folder, "clip", "mkv"), dir.path() + expected);
}

QUILLCAST_TEST_MAIN(TstTaskBasis)
#include "tst_taskbasis.moc"
