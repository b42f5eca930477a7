// Reading the large draft (content file + subtitle lines) beside a bare Qt parse of the
// same bytes (without and with reading the file) and Python's json.load of the same file.

#include "LargeDraftBench.h"

#include <QJsonDocument>

using namespace LargeDraftBench;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_DraftRead(benchmark::State& state)
{
    qsizetype lines = 0;
    for (auto _ : state) {
        DraftsInfo entry = entryFor(input().path);
        if (!entry.readDraft()) {
            state.SkipWithError(qPrintable(entry.errorString));
            return;
        }
        lines = entry.subtitles.subItems.size();
    }
    state.counters["lines"] = double(lines);
    reportPeak(state, peakOf(QStringLiteral("read")));
}

void BM_QtParseOnly(benchmark::State& state)
{
    const QByteArray bytes = fileBytes(input().path);
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.isObject());
    }
    reportPeak(state, peakOf(QStringLiteral("qtparse")));
}

// The bare parse with the file read in front of it, as the draft read has: what is left
// between the two is the draft's own work.
void BM_QtReadAndParse(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(fileBytes(input().path));
        benchmark::DoNotOptimize(document.isObject());
    }
    reportPeak(state, peakOf(QStringLiteral("qtparse")));
}

QString pythonLoadScript()
{
    return pythonPrelude() + QStringLiteral("before = peak()\n"
                                            "start = time.perf_counter()\n"
                                            "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                            "    draft = json.load(f)\n"
                                            "print(time.perf_counter() - start, peak() - before)\n");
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

BENCHMARK(BM_DraftRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QtParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_QtReadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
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
