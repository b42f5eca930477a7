// Reading and writing SRT files of 100,000 cues, against the regular-expression reader
// this project started from and against Debian's python3-srt, measured in the same run.
//
//   bench_srt [benchmark flags]        all benchmarks, with peak memory and python3-srt
//   QUILLCAST_PYTHON=/path/python3     another interpreter (default /usr/bin/python3)

#include "AtomicFileWriter.h"
#include "My_video_subORC.h"
#include "PeakMemory.h"
#include "SrtBenchInput.h"
#include "SrtParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The input's cue count, used both when the child writes the file and in the "input" line of the
// report.
constexpr int cueCount = 100000;

QString g_srtPath;      // the generated file
qint64 g_srtBytes = 0;
// Set by measurePython before any benchmark runs; setFileCounters adds the x_python3_srt counter
// only while it is above 0.
double g_pythonSeconds = 0; // median time of python3-srt on the same file, 0 when not available

// What the SRT page does with an imported file: one document line per cue.
My_video_subORC fileToDocument(const QString& path)
{
    QFile file(path);
    // Text mode turns each "\r\n" into "\n" as it reads, so the same file suits both this reader
    // and the "\n\n" of regexParse; a file that cannot be opened ends the run through qFatal.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot open %s", qPrintable(path));
    const std::vector<SRT::SubtitleItem> cues = SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"));
    file.close();
    My_video_subORC document;
    // Reserving the cue count up front keeps 100,000 appends from growing the list step by step.
    document.subItems.reserve(qsizetype(cues.size()));
    for (const SRT::SubtitleItem& cue : cues) {
        My_video_subItem item;
        item.startMs = cue.startTime;
        item.endMs = cue.endTime;
        item.rawText = cue.text;
        document.subItems.append(item);
    }
    return document;
}

// The reader as first built: one regular expression over the decoded text.
std::vector<SRT::SubtitleItem> regexParse(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot open %s", qPrintable(path));
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString text = stream.readAll();
    // Static, so every call and every iteration share one pattern object and its compilation.
    // Group 1 is the cue number, groups 2 to 5 the start as hours, minutes, seconds and
    // milliseconds, 6 to 9 the end, and group 10 the text up to the first blank line; a cue is
    // taken only when a blank line follows its text.
    static const QRegularExpression cue(QStringLiteral(
        "(\\d+).*?\\n(\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}) --> (\\d{2}):(\\d{2}):(\\d{2}),(\\d{3}).*?\\n([\\s\\S]*?)\\n\\n"));
    std::vector<SRT::SubtitleItem> cues;
    qint64 lastEnd = 0;
    QRegularExpressionMatchIterator it = cue.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // g is the first of four groups, e.g. 01:02:03,004 gives 3600000 + 120000 + 3000 + 4 =
        // 3723004 ms.
        const auto ms = [&m](int g) {
            return m.capturedView(g).toLongLong() * 3600000 + m.capturedView(g + 1).toLongLong() * 60000
                + m.capturedView(g + 2).toLongLong() * 1000 + m.capturedView(g + 3).toLongLong();
        };
        const qint64 start = ms(2);
        // A cue starting before the last kept cue ends is dropped and lastEnd stays as it was,
        // e.g. with lastEnd 5000 a cue from 4000 is skipped.
        if (start < lastEnd)
            continue;
        lastEnd = ms(6);
        cues.push_back({ m.capturedView(1).toLongLong(), start, lastEnd, m.captured(10) });
    }
    return cues;
}

My_video_subORC translatedDocument()
{
    // Each line gets an "en" translation, so the TranslationBelow layout has a second text to
    // write; it is built once, outside the timed loops.
    My_video_subORC document = fileToDocument(g_srtPath);
    document.setTranslate_languages(QStringLiteral("en"));
    for (My_video_subItem& item : document.subItems)
        item.translations.insert(QStringLiteral("en"), QStringLiteral("Translated: ") + item.rawText);
    return document;
}

void setFileCounters(benchmark::State& state, qint64 bytesPerIteration)
{
    // The file's size per iteration, so the report shows the read rate.
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
    if (g_pythonSeconds > 0)
        state.counters["x_python3_srt"] =
            benchmark::Counter(g_pythonSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadRegexBaseline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(regexParse(g_srtPath));
    setFileCounters(state, g_srtBytes);
}

void BM_ReadCues(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(g_srtPath);
        // A new QFile each iteration, so opening the file is timed as well; it closes when it
        // leaves the scope.
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        benchmark::DoNotOptimize(SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8")));
    }
    setFileCounters(state, g_srtBytes);
}

void BM_ReadToDocumentLines(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fileToDocument(g_srtPath));
    setFileCounters(state, g_srtBytes);
}

// Text of the document in a layout, as UTF-8 bytes ready for the file.
void BM_Write(benchmark::State& state)
{
    const My_video_subORC document = translatedDocument();
    // The benchmark's argument, OnlyRaw or TranslationBelow, as registered below.
    const int mode = int(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray utf8 = document.getSRT_string(mode).toUtf8();
        // The document does not change between iterations, so the size of the last text holds for
        // each.
        bytes = utf8.size();
        benchmark::DoNotOptimize(utf8.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(mode == OnlyRaw ? "source only" : "translation below");
}

void BM_WriteFile(benchmark::State& state)
{
    const My_video_subORC document = translatedDocument();
    // The directory and its out.srt are removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.srt"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray utf8 = document.getSRT_string(OnlyRaw).toUtf8();
        bytes = utf8.size();
        QString error;
        // The same path is written again on each iteration, so the file's replacement is part of
        // the timed work.
        if (!AtomicFileWriter::write(path, utf8, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_ReadRegexBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadToDocumentLines)->Unit(benchmark::kMillisecond);
// Two cases, one per layout.
BENCHMARK(BM_Write)->Arg(OnlyRaw)->Arg(TranslationBelow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

// Run in a child process: the peak resident memory after reading the file into document
// lines, and after writing them back as SRT text.
int memoryProbe(const QString& path)
{
    // The document is kept alive through both readings, so the second peak includes it as well as
    // the written text.
    My_video_subORC document = fileToDocument(path);
    const qint64 afterRead = peakResidentBytes();
    const QByteArray written = document.getSRT_string(OnlyRaw).toUtf8();
    const qint64 afterWrite = peakResidentBytes();
    // Two numbers split by one space, the form that measurePeakMemory checks for.
    std::printf("%lld %lld\n", afterRead, afterWrite);
    return 0;
}

int generateInput(const QString& path)
{
    QString error;
    if (!AtomicFileWriter::write(path, SrtBenchInput::generate(cueCount), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    return 0;
}

// Runs this program again with `arguments`; false when it fails. Its standard output goes to `output`.
bool runSelf(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    // The child's errors reach this process's standard error, while its standard output is kept to
    // be read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits up to 300,000 ms; a timeout, a crash or any non-zero exit code counts as failure.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    return true;
}

QString formatMB(double bytes)
{
    // Decimal megabytes, e.g. 12,345,678 bytes gives "12.3 MB".
    return QString::number(bytes / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// A child inherits its parent's peak, so the parent stays small until the probes ran, and
// the peak of a probe on an empty file is taken off as the program's own.
void measurePeakMemory(const QString& emptyPath)
{
    QString baseOutput;
    QString peakOutput;
    // The second probe runs only when the first succeeded.
    const bool measured = runSelf({ QStringLiteral("--memory-probe"), emptyPath }, &baseOutput)
        && runSelf({ QStringLiteral("--memory-probe"), g_srtPath }, &peakOutput);
    const QStringList base = baseOutput.split(u' ');
    const QStringList peak = peakOutput.split(u' ');
    if (!measured || base.size() != 2 || peak.size() != 2) {
        benchmark::AddCustomContext("peak memory", "probe failed");
        return;
    }
    const auto report = [](const char* what, double bytes) {
        benchmark::AddCustomContext(
            what, qPrintable(formatMB(bytes) + QStringLiteral(" (%1 x file size)").arg(bytes / g_srtBytes, 0, 'f', 1)));
    };
    report("peak memory, file to document lines", peak[0].toDouble() - base[0].toDouble());
    report("peak memory, then writing them back", peak[1].toDouble() - base[1].toDouble());
}

// Times list(srt.parse(text)), reading the file included, in Debian's python3-srt.
void measurePython()
{
    const QString python = qEnvironmentVariableIsSet("QUILLCAST_PYTHON")
        ? qEnvironmentVariable("QUILLCAST_PYTHON")
        : QStringLiteral("/usr/bin/python3");
    // Parses three times and prints the middle of the sorted times with the cue count; utf-8-sig
    // drops a leading byte-order mark.
    static const char script[] =
        "import sys, time, srt\n"
        "times = []\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter()\n"
        "    with open(sys.argv[1], encoding='utf-8-sig') as f:\n"
        "        cues = list(srt.parse(f.read()))\n"
        "    times.append(time.perf_counter() - t)\n"
        "print(sorted(times)[1], len(cues))\n";
    QProcess process;
    process.start(python, { QStringLiteral("-c"), QString::fromLatin1(script), g_srtPath });
    // Waits up to 600,000 ms; on failure its error text goes into the report and g_pythonSeconds
    // stays 0.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        benchmark::AddCustomContext("python3-srt", qPrintable(QStringLiteral("not measured: ") + python + u' '
                                                              + QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
        return;
    }
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(u' ');
    // A missing field gives an empty string and so 0.
    g_pythonSeconds = fields.value(0).toDouble();
    benchmark::AddCustomContext(
        "python3-srt list(srt.parse(text))",
        qPrintable(QStringLiteral("%1 ms, %2 MB/s, %3 cues (%4); x_python3_srt = its time / ours")
                       .arg(g_pythonSeconds * 1000, 0, 'f', 1)
                       .arg(g_srtBytes / 1e6 / g_pythonSeconds, 0, 'f', 1)
                       .arg(fields.value(1), python)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child modes are checked first, so a probe or a generator never writes input or runs
    // benchmarks itself.
    if (argc == 3 && std::strcmp(argv[1], "--memory-probe") == 0)
        return memoryProbe(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0)
        return generateInput(QString::fromLocal8Bit(argv[2]));

    // Holds the input and the empty file until main returns.
    QTemporaryDir dir;
    g_srtPath = dir.filePath(QStringLiteral("bench.srt"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.srt"));
    // Opening for writing creates the empty file that the base memory probe reads.
    QFile empty(emptyPath);
    // Generated in a child, so the generator's memory does not raise this process's peak, which
    // the probes would inherit.
    if (!empty.open(QIODevice::WriteOnly) || !runSelf({ QStringLiteral("--generate"), g_srtPath }))
        qFatal("cannot generate the input in %s", qPrintable(dir.path()));
    empty.close();
    g_srtBytes = QFileInfo(g_srtPath).size();
    benchmark::AddCustomContext("input", qPrintable(QStringLiteral("%1 cues, %2").arg(cueCount).arg(formatMB(g_srtBytes))));

    // Both measurements come before the benchmarks, whose allocations would raise the peak that
    // each probe inherits.
    measurePeakMemory(emptyPath);
    measurePython();

    // The context lines added above appear in the header of the benchmark report.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
