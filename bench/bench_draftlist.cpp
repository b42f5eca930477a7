// Building the draft list page for an index of 500 drafts, each with a 1920 x 1080 JPEG
// cover.
//
//   bench_draftlist
//
// Runs offscreen with a home folder of its own, whose Movies folder holds the index; the
// covers are made once into <build>/bench-data/. "BuildList" is the page's constructor,
// which reads the index and builds every row; "BuildAndPaint" goes on until the shown list
// has painted (a row decodes its cover when it is first painted). "ScrollThrough" then
// pages down to the last row, painting each page, so that every cover is decoded.
// "Cover" times one way of making the 120-pixel thumbnail of all 500 covers: decoding at
// the thumbnail's size (what the rows do) or decoding whole and scaling after.

#include "DraftLibraryGenerator.h"
#include "JianyingDraftListCell.h"
#include "PeakMemory.h"
#include "PaintWatcher.h"
#include "SubtitlesTrQWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kDrafts = 500;
const QSize kCoverSize(1920, 1080);

QString& coverFolder()
{
    static QString folder;
    return folder;
}

void runEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void waitForPaint(QWidget* widget)
{
    PaintWatcher watcher(widget);
    while (!watcher.painted)
        QCoreApplication::processEvents();
}

void reportPeak(benchmark::State& state)
{
    state.counters["peak_MB"] = double(peakResidentBytes()) / (1024 * 1024);
}

void BM_BuildList(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<SubtitlesTrQWidget>();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        rows = page->findChild<QListWidget*>(QStringLiteral("listWidget"))->count();
        page.reset();
        runEvents();
    }
    state.counters["rows"] = rows;
    reportPeak(state);
}

void BM_BuildAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<SubtitlesTrQWidget>();
        page->resize(683, 682);
        page->show();
        waitForPaint(page->findChild<QListWidget*>(QStringLiteral("listWidget"))->viewport());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        page.reset();
        runEvents();
    }
    reportPeak(state);
}

void BM_ScrollThrough(benchmark::State& state)
{
    int pages = 0;
    for (auto _ : state) {
        SubtitlesTrQWidget page;
        page.resize(683, 682);
        auto* list = page.findChild<QListWidget*>(QStringLiteral("listWidget"));
        page.show();
        waitForPaint(list->viewport());
        QScrollBar* bar = list->verticalScrollBar();
        QElapsedTimer timer;
        timer.start();
        for (pages = 0; bar->value() < bar->maximum(); ++pages) {
            bar->setValue(bar->value() + bar->pageStep());
            waitForPaint(list->viewport());
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["pages"] = pages;
    reportPeak(state);
}

// range(0): 1 decodes at the thumbnail's size, 0 decodes whole and then scales.
void BM_Cover(benchmark::State& state)
{
    const bool scaledDecode = state.range(0) != 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kDrafts; ++i) {
            const QString path = QDir(coverFolder()).filePath(QStringLiteral("cover_%1.jpg").arg(i));
            QPixmap thumbnail;
            if (scaledDecode) {
                thumbnail = JianyingDraftListCell::coverThumbnail(path);
            } else {
                const QPixmap cover(path);
                const double factor = std::min(120.0 / cover.width(), 120.0 / cover.height());
                thumbnail = cover.scaled(int(cover.width() * factor), int(cover.height() * factor),
                                         Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            }
            benchmark::DoNotOptimize(thumbnail);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // The page reads the index from the Movies folder of this home.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillcast-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);

    coverFolder() = DraftLibraryGenerator::prepareCovers(kDrafts, kCoverSize);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (coverFolder().isEmpty() || !DraftLibraryGenerator::writeIndex(movies, coverFolder(), kDrafts)) {
        fprintf(stderr, "could not prepare the draft index and covers\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_BuildList/drafts:500", BM_BuildList)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_BuildAndPaint/drafts:500", BM_BuildAndPaint)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_ScrollThrough/drafts:500", BM_ScrollThrough)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("BM_Cover/drafts:500", BM_Cover)
        ->ArgName("scaled_decode")->Arg(1)->Arg(0)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
