// Opening a long subtitle document in the list editor, and typing in one of its rows.
//
//   bench_srtlisteditor                                   all cases, times only
//   bench/run_srtlisteditor.sh <build>/bin/bench_srtlisteditor   each case alone, with its peak memory
//
// Runs offscreen. "Reload" is the time from reloadData() until the list has painted once
// in a shown window; "Straightforward" builds every row widget up front, one after the
// other, as a plain loop over the lines would (the figure the list is measured against).

#include "My_video_subORC.h"
#include "SRTCustomItem.h"
#include "SRTQListWidget.h"
#include "SubtitleDocumentGenerator.h"
#include "ui_SRTCustomItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Reports when the list's viewport has been painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QWidget* target) { target->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A shown window holding one list, looking like the translation pages.
struct ListWindow
{
    ListWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        list = new SRTQListWidget(&window);
        list->setStyleSheet(QStringLiteral("QListWidget::item:selected { background-color: rgba(34, 69, 65, 71);  }"));
        layout->addWidget(list);
        window.resize(900, 700);
        window.show();
        settle();
    }

    // Runs posted events and deferred deletions until nothing is left.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Runs events as the application's event loop would, deferred deletions included,
    // until the list has painted.
    void waitForPaint() { waitForPaint(list->viewport()); }
    static void waitForPaint(QWidget* widget)
    {
        PaintWatcher watcher(widget);
        while (!watcher.painted) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QWidget window;
    SRTQListWidget* list = nullptr;
};

// Every row built at once, in line order.
void buildEveryRow(SRTQListWidget* list, My_video_subORC* document)
{
    list->clear();
    for (const My_video_subItem& line : document->subItems) {
        SRTCustomItem* row = list->createSRTCustomItem(document, line.uuid);
        auto* entry = new QListWidgetItem;
        entry->setSizeHint(row->size());
        list->addItem(entry);
        list->setItemWidget(entry, row);
    }
    list->update();
    list->setCurrentRow(0);
}

void reload(benchmark::State& state, bool everyRowUpFront)
{
    My_video_subORC document = makeSubtitleDocument(int(state.range(0)));
    ListWindow view;
    view.list->addData(&document, nullptr);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (everyRowUpFront)
            buildEveryRow(view.list, &document);
        else
            view.list->reloadData(true);
        view.waitForPaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);

        view.list->clear();
        ListWindow::settle();
    }
    state.counters["lines"] = double(document.subItems.size());
}

void BM_Reload(benchmark::State& state)
{
    reload(state, false);
}

void BM_ReloadStraightforward(benchmark::State& state)
{
    reload(state, true);
}

// One typed character in the source text of a row, until the row has repainted.
void BM_Keystroke(benchmark::State& state)
{
    My_video_subORC document = makeSubtitleDocument(int(state.range(0)));
    ListWindow view;
    view.list->addData(&document, nullptr);
    view.list->reloadData(true);
    view.list->setCurrentRow(int(state.range(0)) / 2);
    ListWindow::settle();

    SRT_QTextEdit* edit = view.list->customItemAt(view.list->currentRow())->ui->textEdit;
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    ListWindow::settle();

    int typed = 0;
    for (auto _ : state) {
        const Qt::Key key = (typed++ % 20 == 19) ? Qt::Key_Backspace : Qt::Key_A;
        const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
        ListWindow::waitForPaint(edit->viewport());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// Scrolls page by page from the first line to the last, painting each page: every row
// the user passes gets built.
void BM_ScrollThrough(benchmark::State& state)
{
    My_video_subORC document = makeSubtitleDocument(int(state.range(0)));
    ListWindow view;
    view.list->addData(&document, nullptr);
    for (auto _ : state) {
        view.list->reloadData(true);
        view.waitForPaint();
        QScrollBar* bar = view.list->verticalScrollBar();
        QElapsedTimer timer;
        timer.start();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            view.waitForPaint();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// Building, showing and painting one row widget on its own, in a window styled like the pages.
void BM_BuildRow(benchmark::State& state)
{
    My_video_subORC document = makeSubtitleDocument(1);
    QWidget host;
    host.setStyleSheet(QStringLiteral("QListWidget::item:selected { background-color: rgba(34, 69, 65, 71);  }"));
    host.resize(900, 700);
    host.show();
    ListWindow::settle();
    qint64 constructing = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* row = new SRTCustomItem(&document, document.subItems.first().uuid);
        constructing += timer.nsecsElapsed();
        row->setParent(&host);
        row->show();
        row->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        delete row;
    }
    state.counters["construct_ms"] = constructing / 1e6 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_BuildRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Reload)->Arg(1500)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReloadStraightforward)->Arg(1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Keystroke)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_ScrollThrough)->Arg(1500)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The list and its rows write debug lines on every reload and key; keep them out of the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
