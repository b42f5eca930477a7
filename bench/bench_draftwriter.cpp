// Writing translations into the large draft (backup, new tracks and materials, indented
// atomic write) beside a bare Qt indented serialisation + file write of the same object
// and Python's json.dump(indent=4).

#include "LargeDraftBench.h"

#include "AtomicFileWriter.h"

#include <QJsonDocument>
#include <QStandardPaths>

using namespace LargeDraftBench;

namespace {

QString workCopy()
{
    return QDir(workDir()).filePath(QStringLiteral("draft_content.json"));
}

// The file that one saveDraft of the large draft writes: the object the bare
// serialisations are given.
QString writtenCopy()
{
    return QDir(workDir()).filePath(QStringLiteral("written.json"));
}

bool copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

void removeBackups()
{
    QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(QStringLiteral("Quillcast")))
        .removeRecursively();
}

// The entry read and translated once; each write starts again from the draft as read.
DraftsInfo& translatedEntry()
{
    static DraftsInfo entry = entryFor(workCopy());
    return entry;
}

QJsonObject writtenObject()
{
    QFile file(writtenCopy());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool prepare()
{
    DraftsInfo& entry = translatedEntry();
    if (!copyOver(input().path, workCopy()) || !entry.readDraft())
        return false;
    translateAll(entry);
    return true;
}

void BM_DraftSave(benchmark::State& state)
{
    DraftsInfo& entry = translatedEntry();
    // Every write is a first one: the original file, no earlier backups.
    const auto startAfresh = [] {
        removeBackups();
        copyOver(input().path, workCopy());
    };
    warmUp([&] { startAfresh(); entry.draft.saveDraft(entry.subtitles, TranslationBelow); }, 1);
    for (auto _ : state) {
        state.PauseTiming();
        startAfresh();
        state.ResumeTiming();
        if (!entry.draft.saveDraft(entry.subtitles, TranslationBelow)) {
            state.SkipWithError(qPrintable(entry.draft.errorString));
            return;
        }
    }
    reportPeak(state, peakOf(QStringLiteral("save")));
}

// Times one bare serialise-and-write of the draft; its peak comes from the "qtwrite" child.
template <typename Write>
void timeBareWrite(benchmark::State& state, const Write& write)
{
    warmUp(write, 1);
    for (auto _ : state) {
        if (!write()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    reportPeak(state, peakOf(QStringLiteral("qtwrite")));
}

void BM_QtSerialiseAndWrite(benchmark::State& state)
{
    const QJsonObject root = writtenObject();
    const QString target = QDir(workDir()).filePath(QStringLiteral("bare.json"));
    const auto write = [&] {
        QFile file(target);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
    };
    timeBareWrite(state, write);
}

// The same with the atomic save that the draft writer uses, to show what it costs.
void BM_QtSerialiseAndAtomicWrite(benchmark::State& state)
{
    const QJsonObject root = writtenObject();
    const QString target = QDir(workDir()).filePath(QStringLiteral("bare.json"));
    const auto write = [&] { return AtomicFileWriter::write(target, QJsonDocument(root).toJson(QJsonDocument::Indented)); };
    timeBareWrite(state, write);
}

QString pythonDumpScript()
{
    return pythonPrelude() + QStringLiteral("before = peak()\n"
                                            "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                            "    draft = json.load(f)\n"
                                            "def dump():\n"
                                            "    with open(sys.argv[2], 'w', encoding='utf-8') as f:\n"
                                            "        json.dump(draft, f, indent=4, ensure_ascii=False)\n"
                                            "timed(dump, before)\n");
}

QString pythonTarget()
{
    return QDir(workDir()).filePath(QStringLiteral("python.json"));
}

void BM_PythonJsonDump(benchmark::State& state)
{
    runPythonBenchmark(state, pythonDumpScript(), { writtenCopy(), pythonTarget() }, QStringLiteral("python"));
}

// The written object is made in a child too, so that this process stays small.
bool measurePeaks()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--peak"), QStringLiteral("written"), input().path, writtenCopy() });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    measureChildPeak(QStringLiteral("save"), { input().path });
    measureChildPeak(QStringLiteral("qtwrite"), { writtenCopy() });
    measurePythonPeak(QStringLiteral("python"), pythonDumpScript(), { writtenCopy(), pythonTarget() });
    return true;
}

} // namespace

// The bare baselines run first, on an allocator that no draft write has used yet.
BENCHMARK(BM_QtSerialiseAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QtSerialiseAndAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DraftSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PythonJsonDump)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    // Peaks count the draft in memory too: reading and writing, as the application does.
    const ChildOperations children {
        { QStringLiteral("written"), [](const QStringList& arguments) {
             // The file that one write of translations makes, for the bare serialisations.
             DraftsInfo entry = entryFor(workCopy());
             const bool ok = copyOver(arguments.value(0), workCopy()) && entry.readDraft();
             translateAll(entry);
             if (!ok || !entry.draft.saveDraft(entry.subtitles, TranslationBelow) || !copyOver(workCopy(), arguments.value(1)))
                 return -1;
             // The pieces written must be the bytes Qt's own serialisation gives.
             QFile written(arguments.value(1));
             const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
             if (QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented) != bytes) {
                 QTextStream(stderr) << "the written draft differs from Qt's indented serialisation" << Qt::endl;
                 return -1;
             }
             return 0;
         } },
        { QStringLiteral("save"), [](const QStringList& arguments) {
             bool ok = false;
             const qint64 peak = peakGrowth([&] { copyOver(arguments.value(0), workCopy()); }, [&] {
                 DraftsInfo entry = entryFor(workCopy());
                 ok = entry.readDraft();
                 translateAll(entry);
                 ok = ok && entry.draft.saveDraft(entry.subtitles, TranslationBelow);
             });
             return ok ? peak : -1;
         } },
        { QStringLiteral("qtwrite"), [](const QStringList& arguments) {
             bool ok = false;
             const QString target = QDir(workDir()).filePath(QStringLiteral("bare.json"));
             const qint64 peak = peakGrowth(nullptr, [&] {
                 QFile source(arguments.value(0));
                 const QJsonObject root = source.open(QIODevice::ReadOnly)
                     ? QJsonDocument::fromJson(source.readAll()).object() : QJsonObject();
                 QFile file(target);
                 ok = !root.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                     && file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) > 0;
             });
             return ok ? peak : -1;
         } },
    };
    return LargeDraftBench::main(argc, argv, children, measurePeaks, prepare);
}
