// Listing one points-history page of many rows on the points page.
//
//   bench_pointform
//
// Runs offscreen, the page shown at its form's size and logged in to a local server of its
// own (PointHistoryServer), whose history is one page of 100 to 10,000 rows. One iteration
// is a new page shown until the whole history page is listed, laid out and painted: the
// balance is asked for, then the page of rows, as when the user opens the points tab.
// Counters: list_ms, from the page's arrival (the module's getPointLogSuccess) until the
// list has painted its rows; append_ms, the page's own handler of that signal; gap_ms, the
// longest time the event loop stood still during the iteration (the window frozen). The
// time reported is the whole iteration, from showing the page to the painted list.

#include "EventLoopGap.h"
#include "PaintWatcher.h"
#include "PointForm.h"
#include "PointHistoryServer.h"
#include "UserModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

PointHistoryServer* g_server = nullptr;

// The offscreen platform warns at every window shown that it cannot pass size hints on.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs events as the application's event loop would, deferred deletions included.
void runEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename Done>
bool runEventsUntil(Done done, int limitMs = 3600 * 1000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        runEvents();
    }
    return true;
}

void BM_ListPage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    g_server->setRows(rows);
    UserModule* module = UserModule::instance();
    double listMs = 0;
    double appendMs = 0;
    double gapMs = 0;
    for (auto _ : state) {
        QElapsedTimer arrived;
        QElapsedTimer handled;
        // Before the page's own connection, so that it runs first; the one after it, last.
        const auto before = QObject::connect(module, &UserModule::getPointLogSuccess, [&] { arrived.start(); });
        auto page = std::make_unique<PointForm>();
        const auto after = QObject::connect(module, &UserModule::getPointLogSuccess, [&] { handled.start(); });
        page->resize(727, 519);
        auto* list = page->findChild<QListWidget*>(QStringLiteral("listWidget"));

        EventLoopGap gap(1, Qt::PreciseTimer);
        QElapsedTimer iteration;
        iteration.start();
        page->show();
        const bool listed = runEventsUntil([&] { return list->count() == rows && handled.isValid(); });
        // Laid out (the rows overflow the list), then painted.
        const bool laidOut = listed && runEventsUntil([&] { return list->verticalScrollBar()->maximum() > 0; });
        // A paint of the laid-out rows (the list may have painted already, in the same pass).
        PaintWatcher watcher(list->viewport());
        list->viewport()->update();
        const bool painted = laidOut && runEventsUntil([&] { return watcher.painted; });
        const double iterationNs = double(iteration.nsecsElapsed());
        if (!painted) {
            state.SkipWithError("the page was not listed");
            break;
        }
        state.SetIterationTime(iterationNs / 1e9);
        listMs += double(arrived.nsecsElapsed()) / 1e6;
        appendMs += double(arrived.nsecsElapsed() - handled.nsecsElapsed()) / 1e6;
        gapMs = std::max(gapMs, double(gap.longestNs()) / 1e6);

        QObject::disconnect(before);
        QObject::disconnect(after);
        page.reset();
        for (int i = 0; i < 3; ++i)
            runEvents();
    }
    const double n = double(state.iterations());
    state.counters["list_ms"] = listMs / n;
    state.counters["append_ms"] = appendMs / n;
    state.counters["gap_ms"] = gapMs; // the longest of any iteration
}

void registerCases()
{
    // The rows² cost of a page made 10,000 rows take minutes: one iteration of the large ones.
    const struct { int rows; int iterations; } cases[] = { { 100, 20 }, { 1000, 5 }, { 5000, 2 }, { 10000, 1 } };
    for (const auto& c : cases)
        benchmark::RegisterBenchmark("BM_ListPage", BM_ListPage)
            ->ArgNames({ "rows" })
            ->Arg(c.rows)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.iterations);
}

} // namespace

int main(int argc, char** argv)
{
    // The module keeps its token in the settings store: a home of its own for the run.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillcast-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page writes a debug line for each failure; keep any out of the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    PointHistoryServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "bench_pointform: the local server did not start\n");
        return EXIT_FAILURE;
    }
    g_server = &server;
    UserModule* module = UserModule::instance();
    bool loggedIn = false;
    QObject::connect(module, &UserModule::loginSuccess, [&] { loggedIn = true; });
    module->login(QStringLiteral("bench@quillcast.example"), QStringLiteral("secret"));
    if (!runEventsUntil([&] { return loggedIn; }, 30000)) {
        std::fprintf(stderr, "bench_pointform: the log-in did not succeed\n");
        return EXIT_FAILURE;
    }

    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
