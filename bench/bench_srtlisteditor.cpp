// Opening a long subtitle document in the list editor, scrolling it and typing in one of its rows.
//
//   bench_srtlisteditor                                   every case in one process
//   bench/run_srtlisteditor.sh <build>/bin/bench_srtlisteditor   each case in a process of its own,
//                                                         so that peak_MB is that case's own peak
//
// Runs offscreen, in a shown window styled like the translation pages. The second argument
// of Reload and Keystroke chooses how rows are made: 0 as the list makes them (as they come
// into view), 1 every row widget up front, one after the other, as a plain loop over the
// lines would. The cases with every row up front of a 10,000-line document take many
// minutes and gigabytes; they run only with QUILLCAST_BENCH_SLOW=1. The argument "nbsp" 1
// puts no-break spaces in every line, which rows must keep and still compare equal to.
// BM_ReloadWhileTyping reloads with the keyboard in a row's text, as a translation's reply does.
// BM_ChangeLine times one step from a line to the next: a click, an arrow key or Tab.
// BM_PageKeystroke types the same keys on the SRT page, whose points estimate follows the
// lines; its counter estimate_per_key_us is what a keystroke adds for that estimate on its
// own, and refresh_us one refresh of the estimate, as it runs once the typing pauses and
// before every confirmation.

#include "CaptionEditVC.h"
#include "My_video_subORC.h"
#include "PeakMemory.h"
#include "PaintWatcher.h"
#include "SRTCustomItem.h"
#include "SRTQListWidget.h"
#include "SRT_QTextEdit.h"
#include "SubtitleDocumentGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Runs events as the application's event loop would, deferred deletions included.
void runEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void waitForPaint(QWidget* widget)
{
    PaintWatcher watcher(widget);
    while (!watcher.painted)
        runEvents();
}

const QString pageListStyle = QStringLiteral("QListWidget::item:selected { background-color: rgba(34, 69, 65, 71);  }");

// A shown window holding one list bound to a generated document.
struct ListWindow
{
    explicit ListWindow(int lineCount, bool noBreakSpaces = false)
        : document(makeSubtitleDocument(lineCount, noBreakSpaces))
    {
        auto* layout = new QVBoxLayout(&window);
        list = new SRTQListWidget(&window);
        list->setStyleSheet(pageListStyle);
        layout->addWidget(list);
        window.resize(900, 700);
        window.show();
        list->addData(&document, nullptr);
        for (int i = 0; i < 3; ++i)
            runEvents();
    }

    // Every row widget built at once, in line order.
    void buildEveryRow()
    {
        list->clear();
        for (const My_video_subItem& line : document.subItems) {
            SRTCustomItem* row = list->createSRTCustomItem(&document, line.uuid);
            auto* entry = new QListWidgetItem;
            entry->setSizeHint(row->size());
            list->addItem(entry);
            list->setItemWidget(entry, row);
        }
        list->update();
        list->setCurrentRow(0);
    }

    void load(bool everyRowUpFront)
    {
        if (everyRowUpFront)
            buildEveryRow();
        else
            list->reloadData(true);
        waitForPaint(list->viewport());
    }

    My_video_subORC document;
    QWidget window;
    SRTQListWidget* list = nullptr;
};

void reportPeak(benchmark::State& state)
{
    state.counters["peak_MB"] = double(peakResidentBytes()) / (1024 * 1024);
}

// From reloadData() until the list has painted once.
void BM_Reload(benchmark::State& state)
{
    ListWindow view(int(state.range(0)), state.range(2) != 0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view.load(state.range(1) != 0);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);

        view.list->clear();
        runEvents();
    }
    reportPeak(state);
}

// From reloadData() until the list has painted, with the keyboard in the text of the row in
// the middle of the view, as when a translation's reply comes in while the user types.
void BM_ReloadWhileTyping(benchmark::State& state)
{
    ListWindow view(int(state.range(0)));
    view.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&view.window))
        state.SkipWithError("the window did not become active");
    view.load(false);
    SRTQListWidget* list = view.list;
    const int middle = list->count() / 2;
    list->scrollToItem(list->item(middle), QAbstractItemView::PositionAtCenter);
    runEvents();
    for (auto _ : state) {
        // A list that does not keep the keyboard through a reload has it back for each one.
        auto* edit = list->customItemAt(middle)->findChild<SRT_QTextEdit*>(QStringLiteral("textEdit"));
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        runEvents();
        QElapsedTimer timer;
        timer.start();
        list->reloadData(true);
        waitForPaint(list->viewport());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["keeps_keyboard"] = QApplication::focusWidget() == list->customItemAt(middle)->findChild<SRT_QTextEdit*>(QStringLiteral("textEdit"));
    reportPeak(state);
}

// One typed character in the source text of the row in the middle of `list`, until the row
// has repainted, per iteration.
void typeInTheMiddleRow(benchmark::State& state, SRTQListWidget* list)
{
    const int middle = list->count() / 2;
    list->setCurrentRow(middle);
    runEvents();

    auto* row = qobject_cast<SRTCustomItem*>(list->itemWidget(list->item(middle)));
    auto* edit = row->findChild<SRT_QTextEdit*>(QStringLiteral("textEdit"));
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    runEvents();

    int typed = 0;
    for (auto _ : state) {
        // Every twentieth key takes a character back, so that the text stays short.
        const bool erase = ++typed % 20 == 0;
        const Qt::Key key = erase ? Qt::Key_Backspace : Qt::Key_A;
        const QString text = erase ? QString() : QStringLiteral("a");
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
        waitForPaint(edit->viewport());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

// One typed character in the source text of a row in the middle, until the row has repainted.
void BM_Keystroke(benchmark::State& state)
{
    ListWindow view(int(state.range(0)));
    view.load(state.range(1) != 0);
    typeInTheMiddleRow(state, view.list);
    reportPeak(state);
}

// The same on the SRT page bound to the document, where the estimate follows the lines.
void BM_PageKeystroke(benchmark::State& state)
{
    My_video_subORC document = makeSubtitleDocument(int(state.range(0)));
    CaptionEditVC page;
    page.resize(900, 700);
    page.show();
    page.setOBJ(&document);
    auto* list = page.findChild<SRTQListWidget*>(QStringLiteral("srt_widget"));
    waitForPaint(list->viewport());
    typeInTheMiddleRow(state, list);

    // What a keystroke adds for the estimate, on its own: the row announces its stored text,
    // the list passes it on and the page restarts its pause (0 where rows announce nothing).
    auto* row = qobject_cast<SRTCustomItem*>(list->itemWidget(list->item(list->count() / 2)));
    const int announce = row->metaObject()->indexOfSignal("sourceTextEdited()");
    double perKeystroke = 0;
    if (announce >= 0) {
        const QMetaMethod signal = row->metaObject()->method(announce);
        constexpr int keys = 20000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < keys; ++i)
            signal.invoke(row, Qt::DirectConnection);
        perKeystroke = double(timer.nsecsElapsed()) / 1e3 / keys;
        runEvents();
    }
    state.counters["estimate_per_key_us"] = perKeystroke;

    constexpr int refreshes = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < refreshes; ++i)
        page.setTranslationInfoUI();
    state.counters["refresh_us"] = double(timer.nsecsElapsed()) / 1e3 / refreshes;
    reportPeak(state);
}

// One step of the user from one line to the next in a long document, until the events it
// caused have run (the rows repainted): way 0 a click into the other line's start time
// (through the window, as a mouse's), 1 Down or Up in a start time, 2 Tab from a line's last
// field into the next line's first, or Shift+Tab back. The user goes to and fro between the
// two lines in the middle of the view.
void BM_ChangeLine(benchmark::State& state)
{
    ListWindow view(int(state.range(0)));
    view.load(false);
    SRTQListWidget* list = view.list;
    const int first = list->count() / 2;
    list->scrollToItem(list->item(first), QAbstractItemView::PositionAtCenter);
    runEvents();
    const auto rowOf = [list](int index) { return list->customItemAt(index); };
    const auto fieldOf = [&](int index, const char* name) { return rowOf(index)->findChild<QWidget*>(QLatin1String(name)); };
    const auto click = [&](QWidget* target) {
        QWidget* window = target->window();
        const QPoint at = target->mapTo(window, target->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    };
    const int way = int(state.range(1));
    click(fieldOf(first, way == 2 ? "delpushButton" : "lineEdit"));
    runEvents();

    bool down = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (way == 0)
            click(fieldOf(down ? first + 1 : first, "lineEdit"));
        else if (way == 1)
            QTest::keyClick(QApplication::focusWidget(), down ? Qt::Key_Down : Qt::Key_Up);
        else if (down)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        runEvents();
        runEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        down = !down;
    }
    state.counters["current_row"] = list->currentRow();
    reportPeak(state);
}

// Page by page from the first line to the last, painting each page: every row passed is built.
void BM_ScrollThrough(benchmark::State& state)
{
    ListWindow view(int(state.range(0)), state.range(1) != 0);
    int pages = 0;
    for (auto _ : state) {
        view.load(false);
        QScrollBar* bar = view.list->verticalScrollBar();
        QElapsedTimer timer;
        timer.start();
        for (pages = 0; bar->value() < bar->maximum(); ++pages) {
            bar->setValue(bar->value() + bar->pageStep());
            waitForPaint(view.list->viewport());
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["pages"] = pages;
    reportPeak(state);
}

// Building, showing and painting one row widget on its own.
void BM_BuildRow(benchmark::State& state)
{
    My_video_subORC document = makeSubtitleDocument(1);
    QWidget host;
    host.setStyleSheet(pageListStyle);
    host.resize(900, 700);
    host.show();
    runEvents();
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
    state.counters["construct_ms"] = double(constructing) / 1e6 / double(state.iterations());
}

void registerCases()
{
    const bool slow = qEnvironmentVariableIntValue("QUILLCAST_BENCH_SLOW") == 1;
    auto* reload = benchmark::RegisterBenchmark("BM_Reload", BM_Reload)->ArgNames({ "lines", "upfront", "nbsp" });
    reload->Args({ 1500, 0, 0 })->Args({ 10000, 0, 0 })->Args({ 10000, 0, 1 })->Args({ 1500, 1, 0 });
    if (slow)
        reload->Args({ 10000, 1, 0 });
    reload->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("BM_ReloadWhileTyping", BM_ReloadWhileTyping)
        ->ArgNames({ "lines" })
        ->Args({ 1500 })
        ->Args({ 10000 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);

    auto* keystroke = benchmark::RegisterBenchmark("BM_Keystroke", BM_Keystroke)->ArgNames({ "lines", "upfront" });
    keystroke->Args({ 10000, 0 })->Args({ 1500, 1 });
    if (slow)
        keystroke->Args({ 10000, 1 });
    keystroke->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
    benchmark::RegisterBenchmark("BM_PageKeystroke", BM_PageKeystroke)
        ->ArgNames({ "lines" })
        ->Args({ 10000 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200);

    benchmark::RegisterBenchmark("BM_ChangeLine", BM_ChangeLine)
        ->ArgNames({ "lines", "way" })
        ->Args({ 1500, 0 })
        ->Args({ 10000, 0 })
        ->Args({ 10000, 1 })
        ->Args({ 10000, 2 })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200);

    benchmark::RegisterBenchmark("BM_ScrollThrough", BM_ScrollThrough)
        ->ArgNames({ "lines", "nbsp" })
        ->Args({ 10000, 0 })
        ->Args({ 10000, 1 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_BuildRow", BM_BuildRow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The list writes a debug line on every reload and key; keep them out of the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
