// Reading the large draft (content file + subtitle lines) beside a bare Qt parse of the
// same bytes (without and with reading the file) and Python's json.load of the same file.

#include "LargeDraftBench.h"

#include <QJsonDocument>

using namespace LargeDraftBench;

namespace {

// The file read as the draft reader reads it, as text.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? file.readAll() : QByteArray();
}

// One read of the draft as the draft page makes it; the number of lines it gave.
qsizetype readDraft()
{
    DraftsInfo entry = entryFor(input().path);
    return entry.readDraft() ? entry.subtitles.subItems.size() : -1;
}

void BM_DraftRead(benchmark::State& state)
{
    warmUp(readDraft);
    qsizetype lines = 0;
    for (auto _ : state) {
        lines = readDraft();
        if (lines < 0) {
            state.SkipWithError("the draft could not be read");
            return;
        }
    }
    state.counters["lines"] = double(lines);
    reportPeak(state, peakOf(QStringLiteral("read")));
}

void BM_QtParseOnly(benchmark::State& state)
{
    const QByteArray bytes = fileBytes(input().path);
    const auto parse = [&bytes] { return QJsonDocument::fromJson(bytes).isObject(); };
    warmUp(parse);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse());
    reportPeak(state, peakOf(QStringLiteral("qtparse")));
}

// The bare parse with the file read in front of it, as the draft read has: what is left
// between the two is the draft's own work.
void BM_QtReadAndParse(benchmark::State& state)
{
    const auto readAndParse = [] { return QJsonDocument::fromJson(fileBytes(input().path)).isObject(); };
    warmUp(readAndParse);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndParse());
    reportPeak(state, peakOf(QStringLiteral("qtparse")));
}

QString pythonLoadScript()
{
    return pythonPrelude() + QStringLiteral("def load():\n"
                                            "    with open(sys.argv[1], encoding='utf-8') as f:\n"
                                            "        json.load(f)\n"
                                            "timed(load, peak())\n");
}

void BM_PythonJsonLoad(benchmark::State& state)
{
    runPythonBenchmark(state, pythonLoadScript(), { input().path }, QStringLiteral("python"));
}

bool measurePeaks()
{
    measureChildPeak(QStringLiteral("read"), { input().path });
    measureChildPeak(QStringLiteral("qtparse"), { input().path });
    measurePythonPeak(QStringLiteral("python"), pythonLoadScript(), { input().path });
    return true;
}

} // namespace

// The bare baselines run first, on an allocator that no draft read has used yet.
BENCHMARK(BM_QtParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QtReadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DraftRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PythonJsonLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    const ChildOperations children {
        { QStringLiteral("read"), [](const QStringList& arguments) {
             bool ok = false;
             const qint64 peak = peakGrowth(nullptr, [&] {
                 DraftsInfo entry = entryFor(arguments.value(0));
                 ok = entry.readDraft();
             });
             return ok ? peak : -1;
         } },
        { QStringLiteral("qtparse"), [](const QStringList& arguments) {
             bool ok = false;
             const qint64 peak = peakGrowth(nullptr, [&] {
                 ok = QJsonDocument::fromJson(fileBytes(arguments.value(0))).isObject();
             });
             return ok ? peak : -1;
         } },
    };
    return LargeDraftBench::main(argc, argv, children, measurePeaks, [] { return true; });
}
