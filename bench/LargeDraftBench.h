#pragma once

// What the draft benchmarks share: the large generated draft, a home folder of their
// own (backups go to its Movies folder), peak memory measured in a child process, and
// the runs of Python's json module on the same files.

#include "DraftsInfo.h"
#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace LargeDraftBench {

// The benchmarks compare with Debian's Python; QUILLCAST_PYTHON names another one.
inline QString python()
{
    const QString chosen = qEnvironmentVariable("QUILLCAST_PYTHON");
    return chosen.isEmpty() ? QStringLiteral("/usr/bin/python3") : chosen;
}

inline QString benchSourceDir()
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
}

// A folder of the benchmark run, removed at its end.
inline QString workDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillcast-bench-XXXXXX"));
    return dir.path();
}

struct Input
{
    QString path;
    qint64 size = 0;
};

inline Input& input()
{
    static Input draft;
    return draft;
}

// $QUILLCAST_LARGE_DRAFT, or the generated draft in the build tree (made when missing).
inline bool prepareInput(QString* error)
{
    QString path = qEnvironmentVariable("QUILLCAST_LARGE_DRAFT");
    if (path.isEmpty()) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data");
        QDir().mkpath(folder);
        path = QDir(folder).absoluteFilePath(QStringLiteral("large_draft_content.json"));
        if (!QFile::exists(path)) {
            QProcess generator;
            generator.setProcessChannelMode(QProcess::ForwardedChannels);
            generator.start(python(), { benchSourceDir() + QStringLiteral("/make_large_draft.py"), path });
            if (!generator.waitForFinished(-1) || generator.exitCode() != 0) {
                *error = QStringLiteral("could not generate ") + path;
                QFile::remove(path);
                return false;
            }
        }
    }
    input() = { path, QFileInfo(path).size() };
    if (input().size <= 0) {
        *error = QStringLiteral("no draft at ") + path;
        return false;
    }
    return true;
}

// How far `operation` raises this process's peak memory; `setup` runs first, unmeasured.
inline qint64 peakGrowth(const std::function<void()>& setup, const std::function<void()>& operation)
{
    if (setup)
        setup();
    const qint64 before = peakResidentBytes();
    operation();
    return peakResidentBytes() - before;
}

// Operations a child process measures: name -> peak growth in bytes (-1 on failure).
using ChildOperations = QHash<QString, std::function<qint64(const QStringList& arguments)>>;

// Peaks are measured in fresh processes. A child started from a process that already
// holds much memory inherits that process's high-water mark, so every peak is measured
// once, before the benchmarks load anything, and kept for them.
inline QHash<QString, qint64>& measuredPeaks()
{
    static QHash<QString, qint64> peaks;
    return peaks;
}

// Runs this executable again as "--peak NAME ARGS...", whose output is the peak growth
// of that one operation.
inline void measureChildPeak(const QString& name, const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--peak"), name } + arguments);
    child.waitForFinished(-1);
    bool ok = false;
    const qint64 peak = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toLongLong(&ok);
    measuredPeaks().insert(name, ok && child.exitCode() == 0 ? peak : -1);
}

inline qint64 peakOf(const QString& name)
{
    return measuredPeaks().value(name, -1);
}

struct PythonRun
{
    double seconds = -1;
    qint64 peakBytes = -1;
};

// Runs a Python script that prints "<seconds> <peak growth in bytes>" of what it timed.
inline PythonRun runPython(const QString& script, const QStringList& arguments)
{
    QProcess child;
    child.start(python(), QStringList { QStringLiteral("-c"), script } + arguments);
    child.waitForFinished(-1);
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    PythonRun run;
    if (child.exitCode() == 0 && fields.size() == 2) {
        run.seconds = fields.at(0).toDouble();
        run.peakBytes = fields.at(1).trimmed().toLongLong();
    }
    return run;
}

// Measures the peak of a Python script (see runPython) under `name`.
inline void measurePythonPeak(const QString& name, const QString& script, const QStringList& arguments)
{
    measuredPeaks().insert(name, runPython(script, arguments).peakBytes);
}

// What the Python scripts share: their high-water mark in bytes, and `timed`, which runs
// an operation twice and prints "<seconds of the second run> <peak growth since before>".
// The first run warms the allocator, as the repeated runs of the C++ benchmarks are warm.
inline QString pythonPrelude()
{
    return QStringLiteral("import json, resource, sys, time\n"
                          "def peak():\n"
                          "    r = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                          "    return r if sys.platform == 'darwin' else r * 1024\n"
                          "def timed(operation, before):\n"
                          "    operation()\n"
                          "    grown = peak() - before\n"
                          "    start = time.perf_counter()\n"
                          "    operation()\n"
                          "    print(time.perf_counter() - start, grown)\n");
}

// Runs `operation` a few times untimed, so that the allocator holds what the timed runs
// need whichever benchmark ran before.
inline void warmUp(const std::function<void()>& operation, int runs = 3)
{
    for (int run = 0; run < runs; ++run)
        operation();
}

// Reports throughput over the input and a peak as counters of `state`.
inline void reportPeak(benchmark::State& state, qint64 peakBytes)
{
    state.SetBytesProcessed(qint64(state.iterations()) * input().size);
    state.counters["peak_MB"] = double(peakBytes) / (1024.0 * 1024.0);
    state.counters["peak_x_file"] = double(peakBytes) / double(input().size);
}

// The lines' translations, as a reply would set them: every line, in English.
inline void translateAll(DraftsInfo& entry)
{
    entry.subtitles.setTranslate_languages(QStringLiteral("en"));
    for (My_video_subItem& line : entry.subtitles.subItems)
        line.translations.insert(QStringLiteral("en"), line.rawText + QStringLiteral(" — in English, roughly"));
}

inline DraftsInfo entryFor(const QString& contentPath)
{
    DraftsInfo entry;
    entry.setFromJson(QJsonObject { { "draft_name", "Large" }, { "draft_json_file", contentPath } });
    return entry;
}

// Times a Python script in every iteration (its own figure, without the interpreter's
// start) and reports the peak measured under `peakName`.
inline void runPythonBenchmark(benchmark::State& state, const QString& script, const QStringList& arguments,
                               const QString& peakName)
{
    for (auto _ : state) {
        const PythonRun run = runPython(script, arguments);
        if (run.seconds < 0) {
            state.SkipWithError("python did not run");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    reportPeak(state, peakOf(peakName));
}

// The benchmark program: "--peak NAME ARGS..." runs one child operation. Otherwise the
// input is made ready, `measure` takes the peaks while this process is still small,
// `prepare` makes what the benchmarks time ready, and the benchmarks run.
inline int main(int argc, char** argv, const ChildOperations& children, const std::function<bool()>& measure,
                 const std::function<bool()>& prepare)
{
    // Backups and settings of this run stay in a home folder of its own.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillcast-bench-home-XXXXXX"));
    if (qEnvironmentVariableIsEmpty("QUILLCAST_BENCH_HOME")) {
        qputenv("QUILLCAST_BENCH_HOME", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    }
    QCoreApplication app(argc, argv);
    // The draft code's debug lines would drown the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            QTextStream(stderr) << message << Qt::endl;
    });

    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--peak")) {
        const auto operation = children.constFind(arguments.at(2));
        if (operation == children.constEnd())
            return 2;
        const qint64 peak = (*operation)(arguments.mid(3));
        QTextStream(stdout) << peak << Qt::endl;
        return peak < 0 ? 1 : 0;
    }

    QString error;
    if (!prepareInput(&error) || !measure()) {
        QTextStream(stderr) << (error.isEmpty() ? QStringLiteral("preparing the benchmark failed") : error) << Qt::endl;
        return 1;
    }
#ifdef __GLIBC__
    // Peaks are measured; from here on freed memory stays with the allocator, here and in
    // the Python runs. Otherwise every iteration would touch fresh pages, which costs more
    // than the work itself on virtual machines and swamps the comparison.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    qputenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=2147483647");
#endif
    if (!prepare()) {
        QTextStream(stderr) << (error.isEmpty() ? QStringLiteral("preparing the benchmark failed") : error) << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "draft: " << input().path << " (" << QString::number(input().size / 1048576.0, 'f', 1)
                        << " MB)" << Qt::endl;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace LargeDraftBench
