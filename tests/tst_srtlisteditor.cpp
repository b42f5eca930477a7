/*
 * Drives an SRTQListWidget through simulated keyboard and mouse input and checks both its row
 * widgets and the My_video_subORC document it edits. Each test calls open(), which copies a
 * document into the member doc, builds a shown window around a fresh list, binds the list to doc
 * and reloads it. cleanup() tears all of that down after every test row. The helpers in the
 * anonymous namespaces find a row's child widgets by object name, type into them, and describe
 * where the keyboard focus sits as a string, so expected places can be compared directly. Several
 * longer scenarios are handed to TranslationPageSteps, which does its own checking.
 */
#include "QuillcastTestMain.h"

#include "My_video_subORC.h"
#include "SRTCustomItem.h"
#include "SRTQListWidget.h"
#include "SRTQTime.h"
#include "SRT_QTextEdit.h"
#include "TranslationPageSteps.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// Style sheet template for a field whose content was accepted; %1 takes the field's object name.
// Despite the name, the tests compare it against the source text field too, not only the time
// fields.
const QString validTimeStyle = QStringLiteral("#%1{\nborder: 1px solid rgb(0, 85, 0);\nborder-radius:3px;\n}");
// Same template with a red border, expected on a field whose edit was refused (a bad time or an
// emptied source text).
const QString refusedTimeStyle = QStringLiteral("#%1{\nborder: 1px solid red;\nborder-radius:3px;\n}");

// One input subtitle line for makeDocument; start and end are in milliseconds and text becomes the
// item's raw text.
struct Line
{
    qint64 start;
    qint64 end;
    QString text;
};

// Builds a document whose every item carries both an "en" and a "ja" translation, prefixed "EN "
// and "JA ", so a test can tell which language a row shows. An empty target skips
// setTranslate_languages and leaves the document's target as a default-constructed one has it.
My_video_subORC makeDocument(const QList<Line>& lines, const QString& target = QStringLiteral("en"))
{
    My_video_subORC document;
    if (!target.isEmpty())
        document.setTranslate_languages(target);
    for (const Line& line : lines) {
        My_video_subItem item(line.start, line.end, line.text);
        // The prefix keeps each translation different from the source text, so a field showing the
        // wrong one fails the comparison.
        item.translations.insert(QStringLiteral("en"), "EN " + line.text);
        item.translations.insert(QStringLiteral("ja"), "JA " + line.text);
        document.subItems.append(item);
    }
    return document;
}

My_video_subORC numberedDocument(int count)
{
    QList<Line> lines;
    // The LL suffix makes the multiplication 64-bit, matching qint64 start and end.
    for (int i = 0; i < count; ++i)
        lines.append({ i * 2000LL, i * 2000LL + 1500, QStringLiteral("line %1").arg(i) });
    return makeDocument(lines);
}

// Looks up a row's child by object name with findChild, which searches all descendants. A null row
// yields null, and a missing child logs a warning naming it, so a later crash on the null pointer
// can be traced to the lookup. Callers dereference the result directly.
template <typename T>
T* field(QWidget* row, const char* name)
{
    T* child = row ? row->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!child)
        qWarning("no child %s", name);
    return child;
}

// The row's children carry generated object names: the tests treat lineEdit as the start time,
// lineEdit_2 as the end time, textEdit as the source text, textEdit_2 as the translation, and the
// two push buttons as add and delete.
QLineEdit* startField(QWidget* row) { return field<QLineEdit>(row, "lineEdit"); }
QLineEdit* endField(QWidget* row) { return field<QLineEdit>(row, "lineEdit_2"); }
SRT_QTextEdit* sourceField(QWidget* row) { return field<SRT_QTextEdit>(row, "textEdit"); }
SRT_QTextEdit* translationField(QWidget* row) { return field<SRT_QTextEdit>(row, "textEdit_2"); }
QPushButton* addButton(QWidget* row) { return field<QPushButton>(row, "addpushButton"); }
QPushButton* deleteButton(QWidget* row) { return field<QPushButton>(row, "delpushButton"); }
// The index label is expected to show the zero-based position of the row in the list, as
// checkRowsMatchDocument compares it with QString::number(i).
QString indexText(QWidget* row) { return field<QLabel>(row, "index_label")->text(); }

// Replaces a line edit's text by typing, as a user would, and finishes with Return.
void retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // Backspace on the full selection empties the field first, so the typed text replaces the old
    // value instead of being inserted into it; the closing Return is what the row treats as a
    // finished edit.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Empties a text edit with the keyboard: select all, then Backspace.
void clearByKeys(QTextEdit* edit)
{
    edit->setFocus();
    // Control+A selects the whole document of a QTextEdit, so the following Backspace removes
    // everything in one key.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// Puts the cursor after the existing text so each typed character is appended; the tests read the
// document right after this returns, so a field that stores on every change has already stored it.
void typeAtEnd(QTextEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

// Formats milliseconds the way the row's time fields show them, for example 3723004 as
// "01:02:03,004".
QString timeText(qint64 ms)
{
    return SRTQTime(ms).toString(SRTQTime::textFormat());
}

// Objects released with deleteLater are only freed when their DeferredDelete events are delivered;
// sending those now destroys them, so QPointers to dropped rows go null. The processEvents call
// afterwards runs whatever that destruction posted in turn.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Each test is a private slot; the private helpers and members hold the one window, list and
// document that the current test works on.
class TestSrtListEditor : public QObject
{
    Q_OBJECT

private:
    // Where the list sits in its window: alone, between page buttons as on the SRT page, or
    // on a page of its own, as the main window stacks its pages.
    enum class Host { Alone, BetweenPageButtons, OnAPage };

    // A shown window holding one list bound to `doc` (a copy of `document`, which outlives
    // the window), reloaded as the SRT page does.
    bool open(const My_video_subORC& document, bool buttonsEnabled = true, Host host = Host::Alone)
    {
        // The list keeps a pointer to this member, not to the caller's document, so every edit
        // made through the rows shows up in doc, and doc must outlive the window.
        doc = document;
        // Assigning a new window destroys any previous one together with its list.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        QWidget* parent = window.get();
        // On a page the list sits inside an extra widget with its own layout, so a test can
        // destroy that page and take the list down with it.
        if (host == Host::OnAPage) {
            page = new QWidget(window.get());
            layout->addWidget(page);
            layout = new QVBoxLayout(page);
            parent = page;
        }
        if (host == Host::BetweenPageButtons) {
            pageButtonAbove = new QPushButton(QStringLiteral("导入SRT字幕"), window.get());
            layout->addWidget(pageButtonAbove);
        }
        // The list's parent is the page when there is one, otherwise the window itself.
        list = new SRTQListWidget(parent);
        layout->addWidget(list);
        if (host == Host::BetweenPageButtons) {
            pageButtonBelow = new QPushButton(QStringLiteral("导出srt字幕"), window.get());
            layout->addWidget(pageButtonBelow);
        }
        // The page buttons take their share of the height.
        window->resize(600, host == Host::BetweenPageButtons ? 500 : 400);
        window->show();
        // When the window is never exposed the helper returns false, and the caller's QVERIFY ends
        // the test before any row is looked up.
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // Binding only after the window is shown gives the list a real viewport height, which
        // decides how many rows are built at first.
        list->addData(&doc, nullptr);
        list->reloadData(buttonsEnabled);
        // Lets the list lay itself out and build the rows in view before the test starts reading
        // them.
        QCoreApplication::processEvents();
        return true;
    }

    // Tests call this on rows far out of view (up to index 3000) and dereference the result, so
    // they rely on the list handing back a row widget for any valid index.
    SRTCustomItem* row(int index) { return list->customItemAt(index); }

    // Scrolls to the last row and back to the first, running events as the event loop
    // would, so that the rows at the top are dropped and built again.
    void scrollAwayAndBack()
    {
        list->scrollToBottom();
        QCoreApplication::processEvents();
        // Rows dropped while the bottom is shown are only released with deleteLater; flushing here
        // destroys them before scrolling back, so the top rows are really built anew rather than
        // kept.
        flushDeletions();
        list->scrollToTop();
        QCoreApplication::processEvents();
    }

    // Collects only the items that currently have a row widget; the lazy-building test uses its
    // size to show that rows out of view exist as items only.
    QList<SRTCustomItem*> liveRows() const
    {
        QList<SRTCustomItem*> rows;
        for (int i = 0; i < list->count(); ++i) {
            // itemWidget returns null for an item whose row was never built or was dropped, and
            // such items are skipped.
            if (auto* widget = qobject_cast<SRTCustomItem*>(list->itemWidget(list->item(i))))
                rows.append(widget);
        }
        return rows;
    }

    // Checks that every list entry matches the document's line at the same index: count, index
    // label and source text. A failed QCOMPARE here returns from this helper only, so the calling
    // test carries on after it.
    void checkRowsMatchDocument()
    {
        QCOMPARE(list->count(), int(doc.subItems.size()));
        for (int i = 0; i < list->count(); ++i) {
            SRTCustomItem* r = row(i);
            QVERIFY(r);
            QCOMPARE(indexText(r), QString::number(i));
            QCOMPARE(sourceField(r)->toPlainText(), doc.subItems.at(i).rawText);
        }
    }

    // Runs `choose` on the next popup menu that opens; records its action texts.
    void answerNextMenu(std::function<void(QMenu*)> choose)
    {
        // The timer fires from whichever event loop is running, including one a popup menu runs
        // while the right press is still being handled, so it can read and answer the menu before
        // mousePress returns; the test reads menuTexts right after the press.
        menuTexts.clear();
        // The QPointer is null when the previous timer already deleted itself, and deleting null
        // does nothing.
        delete menuTimer;
        menuTimer = new QTimer(this);
        menuTimer->setInterval(10);
        // The 10 ms interval means the menu is polled for, not waited on: each tick simply returns
        // until a popup is active.
        connect(menuTimer, &QTimer::timeout, this, [this, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // deleteLater rather than delete, because the timer is the sender of the very signal
            // being handled.
            menuTimer->deleteLater();
            for (QAction* action : menu->actions())
                menuTexts.append(action->text());
            choose(menu);
        });
        menuTimer->start();
    }

    // The document the list edits; the tests read it after each input to see what was stored.
    My_video_subORC doc;
    // Owns the whole widget tree, so resetting it destroys the list, its rows and any page
    // buttons.
    std::unique_ptr<QWidget> window;
    SRTQListWidget* list = nullptr;
    QWidget* page = nullptr;
    QPushButton* pageButtonAbove = nullptr;
    QPushButton* pageButtonBelow = nullptr;
    // Texts of the actions of the last menu answered, filled in by the answerNextMenu timer.
    QStringList menuTexts;
    // Tracked with QPointer because the timer can delete itself, leaving a plain pointer dangling.
    QPointer<QTimer> menuTimer;

private slots:
    // Qt Test runs this after every test function and after every data row. The raw pointers are
    // cleared because they pointed into the destroyed window, and flushing frees rows still
    // waiting for deferred deletion, so nothing carries into the next test.
    void cleanup()
    {
        delete menuTimer;
        window.reset();
        list = nullptr;
        page = nullptr;
        pageButtonAbove = nullptr;
        pageButtonBelow = nullptr;
        flushDeletions();
    }

    // Qt Test calls each xxx_data slot first to fill a table of rows, then runs xxx once per row,
    // fetching that row's columns with QFETCH.
    void rowShowsItsLine();
    void rowWithoutTargetHasAnUnconnectedTranslation();
    void timeFieldsTakeOnlyTimeCharacters();
    void timeEdits_data();
    void timeEdits();
    void sourceTextRefusesEmptyAndStoresVerbatim();
    void translationStoresEveryEditIncludingEmpty();
    void addInsertsAfterTheRow_data();
    void addInsertsAfterTheRow();
    void deleteFromTheRowsOwnButton();
    void deleteTheOnlyLineThenCreateFromTheMenu();
    void emptyListMenuCanBeDismissed();
    void rightPressOnRowsChangesNothing();
    void keys_data();
    void keys();
    void controlUpInATextMovesTheRowUp();
    void tabMovesFocusAndTypesNoTab();
    void rowsSharingAnIdEditTheFirst();
    void seekAndPlayTime();
    void unboundListDoesNothing();
    void longDocumentBuildsRowsAsTheyComeIntoView();
    void rowsThatDifferFromTheDocumentSurviveScrolling();
    void tabWalksRowsInRowOrderAfterScrolling();
    void textsReadBackAsHeld_data();
    void textsReadBackAsHeld();
    void tabLeavesTheRowsOnlyAtTheEnds();
    void tabIntoTheListReachesARow_data();
    void tabIntoTheListReachesARow();
    void deleteFromTheKeyboardKeepsTheFocusInTheRows_data();
    void deleteFromTheKeyboardKeepsTheFocusInTheRows();
    void destroyedWithTheFocusInARow_data();
    void destroyedWithTheFocusInARow();
    void tabStaysInRowOrderThroughARandomWalk_data();
    void tabStaysInRowOrderThroughARandomWalk();
    void returnInAClickedFieldStaysOnItsLine_data();
    void returnInAClickedFieldStaysOnItsLine();
    void keysMoveOnFromTheClickedLine_data();
    void keysMoveOnFromTheClickedLine();
    void clickSelectsTheLineOfAnyControl();
    void clickOnALinePartlyInViewActs_data();
    void clickOnALinePartlyInViewActs();
    void tabMakesTheReachedLineCurrent_data();
    void tabMakesTheReachedLineCurrent();
    void arrowsTakeTheKeyboardAlong_data();
    void arrowsTakeTheKeyboardAlong();
    void rowTextEditsAreAnnounced();
    void clickIntoACutRowBringsItIntoView_data();
    void clickIntoACutRowBringsItIntoView();
    void releaseTakenByABoxEndsTheHold();
    void addedLineTakesTheKeyboard_data();
    void addedLineTakesTheKeyboard();
    void arrowsOnAButtonStepTheLine_data();
    void arrowsOnAButtonStepTheLine();
    void rebuildKeepsTheKeyboardInItsField_data();
    void rebuildKeepsTheKeyboardInItsField();
    void rebuildKeepsARefusedEdit_data();
    void rebuildKeepsARefusedEdit();
    void rebuildWithoutTheKeyboardsLine_data();
    void rebuildWithoutTheKeyboardsLine();
    void returnOnARefusedTimeStaysInTheField_data();
    void returnOnARefusedTimeStaysInTheField();
};

void TestSrtListEditor::rowShowsItsLine()
{
    // Worked example: 3723004 ms is 1 h, 2 min, 3 s and 4 ms, shown as 01:02:03,004; 3725000 ms
    // gives 01:02:05,000.
    QVERIFY(open(makeDocument({ { 0, 1500, "first" }, { 3723004, 3725000, "second\nline" } })));

    SRTCustomItem* second = row(1);
    QCOMPARE(indexText(row(0)), QStringLiteral("0"));
    QCOMPARE(indexText(second), QStringLiteral("1"));
    QCOMPARE(startField(row(0))->text(), QStringLiteral("00:00:00,000"));
    QCOMPARE(startField(second)->text(), QStringLiteral("01:02:03,004"));
    QCOMPARE(endField(second)->text(), QStringLiteral("01:02:05,000"));
    QCOMPARE(sourceField(second)->toPlainText(), QStringLiteral("second\nline"));
    QCOMPARE(translationField(second)->toPlainText(), QStringLiteral("EN second\nline"));

    // The current target decides which translation a rebuilt row shows.
    doc.setTranslate_languages(QStringLiteral("ja"));
    // A reload builds new row widgets, so earlier row pointers are not reused; row(1) is looked up
    // again.
    list->reloadData(true);
    QCOMPARE(translationField(row(1))->toPlainText(), QStringLiteral("JA second\nline"));
    // A row that was never edited shows the accepted style on its time fields.
    QCOMPARE(startField(row(0))->styleSheet(), validTimeStyle.arg("lineEdit"));
    QVERIFY(addButton(row(0))->isEnabled());
    QVERIFY(deleteButton(row(1))->isEnabled());

    // Reloading with false rebuilds every row with its add and delete buttons disabled.
    list->reloadData(false);
    QVERIFY(!addButton(row(0))->isEnabled());
    QVERIFY(!deleteButton(row(1))->isEnabled());
}

void TestSrtListEditor::rowWithoutTargetHasAnUnconnectedTranslation()
{
    // An empty target means makeDocument never sets a target language for this document.
    QVERIFY(open(makeDocument({ { 0, 1000, "hello" } }, QString())));
    SRT_QTextEdit* translation = translationField(row(0));
    QCOMPARE(translation->toPlainText(), QString());

    // Typing, clearing and typing again covers both a stored edit and an emptied one in a row with
    // no target.
    typeAtEnd(translation, "typed");
    clearByKeys(translation);
    typeAtEnd(translation, "again");
    const My_video_subItem& line = doc.subItems.first();
    QCOMPARE(line.translations.value("en"), QStringLiteral("EN hello"));
    // Two keys means no third entry was added under any language name, and the "en" value stays as
    // it was built.
    QCOMPARE(line.translations.size(), 2);
}

void TestSrtListEditor::timeFieldsTakeOnlyTimeCharacters()
{
    QVERIFY(open(makeDocument({ { 1000, 2000, "a" } })));
    QLineEdit* start = startField(row(0));
    start->setFocus();
    start->selectAll();
    // Only digits, the colon and the comma get through: letters, the dot, the dash, the semicolon
    // and the space are dropped, so "ab.-;x 1:2,3" leaves "1:2,3".
    QTest::keyClicks(start, "ab.-;x 1:2,3");
    QCOMPARE(start->text(), QStringLiteral("1:2,3"));

    // An emptied field never reports a finished edit: nothing is stored, nothing turns red.
    start->selectAll();
    QTest::keyClick(start, Qt::Key_Backspace);
    QTest::keyClick(start, Qt::Key_Return);
    // Moving the focus away is a second way an edit could be finished; with the field empty,
    // neither stores anything.
    endField(row(0))->setFocus();
    QCOMPARE(doc.subItems.first().startMs, 1000);
    QCOMPARE(start->styleSheet(), validTimeStyle.arg("lineEdit"));
}

void TestSrtListEditor::timeEdits_data()
{
    // storedMs is what the document holds afterwards: the typed value when accepted, otherwise the
    // original 10000 start or 12000 end built in timeEdits.
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("storedMs");

    QTest::newRow("start 1.5 s") << false << "00:00:01,500" << true << qint64(1500);
    // 23 h 59 min 59 s 999 ms is 82800000 + 3540000 + 59000 + 999 = 86399999 ms, the largest time
    // accepted.
    QTest::newRow("start last ms of the day") << false << "23:59:59,999" << true << qint64(86399999);
    // An end of 250 ms lies before the 10000 ms start and is still stored, so no ordering between
    // start and end is enforced.
    QTest::newRow("end before the start is kept") << true << "00:00:00,250" << true << qint64(250);
    // Hours of 24 and above, short forms and a missing millisecond part are all refused, leaving
    // the stored time unchanged.
    QTest::newRow("start 25 h refused") << false << "25:00:00,000" << false << qint64(10000);
    QTest::newRow("start short form refused") << false << "1:5" << false << qint64(10000);
    QTest::newRow("end 24 h refused") << true << "24:00:00,000" << false << qint64(12000);
    QTest::newRow("end without milliseconds refused") << true << "00:00:05" << false << qint64(12000);
}

void TestSrtListEditor::timeEdits()
{
    QFETCH(bool, isEnd);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(qint64, storedMs);

    QVERIFY(open(makeDocument({ { 10000, 12000, "a" } })));
    QLineEdit* edit = isEnd ? endField(row(0)) : startField(row(0));
    const QString name = edit->objectName();

    // Hides any tip left from an earlier test so isVisible below reflects only this edit.
    QToolTip::hideText();
    retype(edit, typed);
    const My_video_subItem& line = doc.subItems.first();
    QCOMPARE(isEnd ? line.endMs : line.startMs, storedMs);
    QCOMPARE(edit->styleSheet(), (accepted ? validTimeStyle : refusedTimeStyle).arg(name));
    if (accepted) {
        // Waits long enough for a tip shown through a timer to have appeared, so its absence means
        // none was shown.
        QTest::qWait(20);
        QVERIFY(!QToolTip::isVisible());
    } else {
        // Return also moves the focus on (the list's Return key); the tip must outlast that.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("error format '00:00:00,000'"));

        // The next accepted edit turns the field green again.
        retype(edit, "00:00:11,000");
        // 00:00:11,000 is 11000 ms, stored in whichever of start or end was edited.
        QCOMPARE(isEnd ? line.endMs : line.startMs, 11000);
        QCOMPARE(edit->styleSheet(), validTimeStyle.arg(name));
    }
}

void TestSrtListEditor::sourceTextRefusesEmptyAndStoresVerbatim()
{
    QVERIFY(open(makeDocument({ { 0, 1000, "<i>Hello</i>" } })));
    SRT_QTextEdit* source = sourceField(row(0));
    const My_video_subItem& line = doc.subItems.first();

    // A line with tags is text, not markup: shown and stored exactly as written.
    QCOMPARE(source->toPlainText(), QStringLiteral("<i>Hello</i>"));
    // Each typed key stores the whole field, so the document holds the tags exactly as typed, with
    // no markup interpretation.
    typeAtEnd(source, " <b>you</b>");
    QCOMPARE(line.rawText, QStringLiteral("<i>Hello</i> <b>you</b>"));

    // Emptying the source text is refused: the document keeps the last non-empty text and the
    // field turns red.
    clearByKeys(source);
    QCOMPARE(line.rawText, QStringLiteral("<i>Hello</i> <b>you</b>"));
    QCOMPARE(source->styleSheet(), refusedTimeStyle.arg("textEdit"));

    // The first typed character makes the text non-empty again, so it is stored at once and the
    // field turns green.
    typeAtEnd(source, "New");
    QCOMPARE(line.rawText, QStringLiteral("New"));
    QCOMPARE(source->styleSheet(), validTimeStyle.arg("textEdit"));
}

void TestSrtListEditor::translationStoresEveryEditIncludingEmpty()
{
    My_video_subORC input = makeDocument({ { 0, 1000, "a" } });
    // Replacing the prepared "EN a" gives a translation containing tags, to show it is kept as
    // plain text.
    input.subItems.first().translations["en"] = "<b>bold</b>";
    QVERIFY(open(input));
    SRT_QTextEdit* translation = translationField(row(0));
    // The translation field's style is captured once; unlike the source text it never switches
    // between red and green.
    const QString fixedStyle = translation->styleSheet();
    QCOMPARE(translation->toPlainText(), QStringLiteral("<b>bold</b>"));

    typeAtEnd(translation, "!");
    QCOMPARE(doc.subItems.first().translations.value("en"), QStringLiteral("<b>bold</b>!"));

    // What the export writes is what the field shows: a deleted translation is gone.
    clearByKeys(translation);
    // value() would return "missing" if the "en" key were removed, so the comparison shows the key
    // stays with an empty string.
    QCOMPARE(doc.subItems.first().translations.value("en", "missing"), QString());
    // Emptying the current language's translation leaves the other languages as they were.
    QCOMPARE(doc.subItems.first().translations.value("ja"), QStringLiteral("JA a"));
    QCOMPARE(translation->styleSheet(), fixedStyle);
}

void TestSrtListEditor::addInsertsAfterTheRow_data()
{
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<qint64>("newStart");
    QTest::addColumn<qint64>("newEnd");

    QTest::newRow("after the first") << 0 << qint64(1000) << qint64(2000);
    // The next line starts at 5000, before the clicked line's 6000 end, and that start is still
    // taken as the new end.
    QTest::newRow("after an overlapping line") << 1 << qint64(6000) << qint64(5000);
    QTest::newRow("after the last") << 2 << qint64(7000) << qint64(10000);
}

void TestSrtListEditor::addInsertsAfterTheRow()
{
    QFETCH(int, clickedRow);
    QFETCH(qint64, newStart);
    QFETCH(qint64, newEnd);

    QVERIFY(open(makeDocument({ { 0, 1000, "a" }, { 2000, 6000, "b" }, { 5000, 7000, "c" } })));
    QTest::mouseClick(addButton(row(clickedRow)), Qt::LeftButton);

    QCOMPARE(doc.subItems.size(), 4);
    const My_video_subItem& added = doc.subItems.at(clickedRow + 1);
    QCOMPARE(added.startMs, newStart);
    QCOMPARE(added.endMs, newEnd);
    QCOMPARE(added.rawText, QString());
    // The inserted line becomes the current row.
    QCOMPARE(list->currentRow(), clickedRow + 1);
    checkRowsMatchDocument();
    QCOMPARE(startField(row(clickedRow + 1))->text(), timeText(newStart));
    // A row created by the add button gets the same enabled buttons as a reload with true.
    QVERIFY(addButton(row(clickedRow + 1))->isEnabled());
}

void TestSrtListEditor::deleteFromTheRowsOwnButton()
{
    QVERIFY(open(makeDocument({ { 0, 1000, "a" }, { 2000, 3000, "b" }, { 4000, 5000, "c" } })));
    // The current row is set below the deleted one to check that it follows its line when rows
    // shift.
    list->setCurrentRow(2);
    QPointer<SRTCustomItem> doomed = row(1);

    // The click runs inside the row's own button; the row must outlive it.
    QTest::mouseClick(deleteButton(doomed), Qt::LeftButton);
    // The row is still alive right after the click, since its own button is still handling it.
    QVERIFY(doomed);
    QCOMPARE(doc.subItems.size(), 2);
    QCOMPARE(doc.subItems.at(1).rawText, QStringLiteral("c"));
    checkRowsMatchDocument();
    // The current row stays on its line, which moved up.
    QCOMPARE(list->currentRow(), 1);
    // Once deferred deletions run, the deleted row's widget is gone and the remaining rows still
    // match the document.
    flushDeletions();
    QVERIFY(!doomed);
    checkRowsMatchDocument();

    // Deleting the last line leaves the next reload with no current row, once the keyboard is
    // out of the rows; while it is on the line before, that line stays current.
    QTest::mouseClick(deleteButton(row(1)), Qt::LeftButton);
    flushDeletions();
    list->reloadData(true);
    QCOMPARE(list->count(), 1);
    // After a mouse click on a delete button the keyboard ends up on the delete button of the row
    // before.
    QCOMPARE(QApplication::focusWidget(), deleteButton(row(0)));
    QCOMPARE(list->currentRow(), 0);
    // With the focus on the list instead, a reload leaves no row current.
    list->setFocus();
    list->reloadData(true);
    QCOMPARE(list->currentRow(), -1);
}

void TestSrtListEditor::deleteTheOnlyLineThenCreateFromTheMenu()
{
    QVERIFY(open(makeDocument({ { 500, 900, "only" } })));
    QTest::mouseClick(deleteButton(row(0)), Qt::LeftButton);
    flushDeletions();
    QCOMPARE(list->count(), 0);
    QVERIFY(doc.subItems.isEmpty());

    // Clicks the centre of the menu's first action, the only one it offers.
    answerNextMenu([](QMenu* menu) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
    });
    // A right press on empty viewport space opens the menu, which offers exactly one action.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(menuTexts, QStringList { QStringLiteral("新建字幕块") });

    QCOMPARE(doc.subItems.size(), 1);
    const My_video_subItem& created = doc.subItems.first();
    // The created line spans 0 to 3000 ms whatever the deleted line's times were.
    QCOMPARE(created.startMs, 0);
    QCOMPARE(created.endMs, 3000);
    QCOMPARE(created.rawText, QString());
    QCOMPARE(list->count(), 1);
    // Made from the menu, the rows' add and delete stay off even on a page that enables them.
    QVERIFY(!addButton(row(0))->isEnabled());
    QVERIFY(!deleteButton(row(0))->isEnabled());
    QCOMPARE(startField(row(0))->text(), QStringLiteral("00:00:00,000"));
    QCOMPARE(endField(row(0))->text(), QStringLiteral("00:00:03,000"));
}

void TestSrtListEditor::emptyListMenuCanBeDismissed()
{
    QVERIFY(open(My_video_subORC()));
    // Escape closes the menu without acting on its one action.
    answerNextMenu([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(menuTexts.size(), 1);
    QVERIFY(doc.subItems.isEmpty());
    QCOMPARE(list->count(), 0);
}

void TestSrtListEditor::rightPressOnRowsChangesNothing()
{
    QVERIFY(open(makeDocument({ { 0, 1000, "a" }, { 2000, 3000, "b" } })));
    list->setCurrentRow(0);
    // Any menu that opens would be closed and reported here.
    answerNextMenu([](QMenu* menu) { menu->close(); });

    // Right presses on a row, on the empty space below the two rows and on a row's index label.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(10, list->viewport()->height() - 5));
    QLabel* label = field<QLabel>(row(1), "index_label");
    QTest::mousePress(label, Qt::RightButton, {}, label->rect().center());
    // 50 ms gives the 10 ms menu timer several chances to catch any popup.
    QTest::qWait(50);

    QVERIFY(menuTexts.isEmpty());
    QCOMPARE(list->currentRow(), 0);
    // The selection is still just the first item, so no right press selected anything.
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*> { list->item(0) });
    QCOMPARE(doc.subItems.size(), 2);
}

void TestSrtListEditor::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<bool>("sourceTakesFocus");

    // Across rows 0–3: Up on the first row and Down on the last leave no current row, Down with
    // none selects row 0, and Return or Enter keep the row and move the keyboard into its source
    // text; every other key leaves both row and focus as they were.
    QTest::newRow("Up") << int(Qt::Key_Up) << 2 << 1 << false;
    QTest::newRow("Up on the first row") << int(Qt::Key_Up) << 0 << -1 << false;
    QTest::newRow("Down with no current row") << int(Qt::Key_Down) << -1 << 0 << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << 1 << 2 << false;
    QTest::newRow("Down on the last row") << int(Qt::Key_Down) << 3 << -1 << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << 2 << 2 << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 1 << 1 << true;
    QTest::newRow("Return with no current row") << int(Qt::Key_Return) << -1 << -1 << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 1 << 1 << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << 2 << 2 << false;
    QTest::newRow("End") << int(Qt::Key_End) << 1 << 1 << false;
    QTest::newRow("letter") << int(Qt::Key_L) << 1 << 1 << false;
}

void TestSrtListEditor::keys()
{
    QFETCH(int, key);
    QFETCH(int, startRow);
    QFETCH(int, expectedRow);
    QFETCH(bool, sourceTakesFocus);

    QVERIFY(open(numberedDocument(4)));
    // setCurrentRow(-1) clears the current row for the cases that start with none.
    list->setCurrentRow(startRow);
    list->setFocus();
    // The key is stored in the table as an int and cast back to Qt::Key for the click.
    QTest::keyClick(list, Qt::Key(key));

    QCOMPARE(list->currentRow(), expectedRow);
    if (sourceTakesFocus)
        QCOMPARE(QApplication::focusWidget(), sourceField(row(expectedRow)));
    else
        QCOMPARE(QApplication::focusWidget(), list);
}

void TestSrtListEditor::controlUpInATextMovesTheRowUp()
{
    QVERIFY(open(numberedDocument(4)));
    list->setCurrentRow(2);
    SRT_QTextEdit* source = sourceField(row(2));
    source->setFocus();
    source->moveCursor(QTextCursor::End);

    // Control+Up in a source text moves the current row and the keyboard into the line above's
    // source text.
    QTest::keyClick(source, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(QApplication::focusWidget(), sourceField(row(1)));

    // Both texts are unchanged, so only the highlight moved; no lines were swapped.
    QCOMPARE(source->toPlainText(), QStringLiteral("line 2"));
    QCOMPARE(sourceField(row(1))->toPlainText(), QStringLiteral("line 1"));
}

void TestSrtListEditor::tabMovesFocusAndTypesNoTab()
{
    QVERIFY(open(numberedDocument(3)));
    SRT_QTextEdit* source = sourceField(row(0));
    source->setFocus();
    source->moveCursor(QTextCursor::End);

    QTest::keyClick(source, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), translationField(row(0)));
    QCOMPARE(source->toPlainText(), QStringLiteral("line 0"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // From the translation the next stop is the add button, and the translation and its stored
    // value stay unchanged.
    QCOMPARE(QApplication::focusWidget(), addButton(row(0)));
    QCOMPARE(translationField(row(0))->toPlainText(), QStringLiteral("EN line 0"));
    QCOMPARE(doc.subItems.first().translations.value("en"), QStringLiteral("EN line 0"));
}

void TestSrtListEditor::rowsSharingAnIdEditTheFirst()
{
    My_video_subORC input = makeDocument({ { 0, 1000, "first" }, { 2000, 3000, "second" } });
    // Giving the second line the first line's uuid makes both rows refer to the same id.
    input.subItems[1].uuid = input.subItems[0].uuid;
    QVERIFY(open(input));

    SRTCustomItem* twin = row(1);
    // The second row shows the first line's text and index 0, and its edits below land in the
    // first line while the second line keeps its own values.
    QCOMPARE(sourceField(twin)->toPlainText(), QStringLiteral("first"));
    QCOMPARE(indexText(twin), QStringLiteral("0"));
    typeAtEnd(sourceField(twin), "!");
    retype(startField(twin), "00:00:00,100");
    QCOMPARE(doc.subItems.at(0).rawText, QStringLiteral("first!"));
    QCOMPARE(doc.subItems.at(0).startMs, 100);
    QCOMPARE(doc.subItems.at(1).rawText, QStringLiteral("second"));
    QCOMPARE(doc.subItems.at(1).startMs, 2000);
}

void TestSrtListEditor::seekAndPlayTime()
{
    QVERIFY(open(makeDocument({ { 0, 1000, "a" }, { 1000, 2000, "b" }, { 2500, 3000, "c" } })));
    QSignalSpy seeks(list, &SRTQListWidget::setVideoPosition);
    // The seek button emits setVideoPosition with the line's start time, here 2500.
    QTest::mouseClick(field<QPushButton>(row(2), "seektoolButton"), Qt::LeftButton);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), 2500);

    // A time on the boundary of two lines belongs to the earlier one.
    list->nowTime(1000);
    QCOMPARE(list->currentRow(), 0);
    list->nowTime(2700);
    QCOMPARE(list->currentRow(), 2);
    list->nowTime(2200);
    QCOMPARE(list->currentRow(), 2);
}

void TestSrtListEditor::unboundListDoesNothing()
{
    // A list never given a document through addData: every call below does nothing and no row
    // appears.
    SRTQListWidget unbound;
    unbound.reloadData(true);
    unbound.add_obj(QStringLiteral("{x}"));
    unbound.del_obj(QStringLiteral("{x}"));
    unbound.nowTime(0);
    QCOMPARE(unbound.count(), 0);

    QVERIFY(open(numberedDocument(2)));
    // An id that matches no line in the document adds and deletes nothing.
    list->add_obj(QStringLiteral("{not a line}"));
    list->del_obj(QStringLiteral("{not a line}"));
    QCOMPARE(doc.subItems.size(), 2);
    QCOMPARE(list->count(), 2);
}

void TestSrtListEditor::longDocumentBuildsRowsAsTheyComeIntoView()
{
    // 3000 lines in a 400-pixel window.
    QVERIFY(open(numberedDocument(3000)));
    QCOMPARE(list->count(), 3000);
    // Only the rows in view get widgets at first; the rest of the 3000 items have none.
    QVERIFY2(liveRows().size() < 30, "rows out of view are built on demand");

    // Scrolling shows full rows, built as they appear; rows left far behind are dropped.
    list->scrollToBottom();
    QCoreApplication::processEvents();
    auto* last = qobject_cast<SRTCustomItem*>(list->itemWidget(list->item(2999)));
    QVERIFY(last);
    QCOMPARE(sourceField(last)->toPlainText(), QStringLiteral("line 2999"));
    QCOMPARE(indexText(last), QStringLiteral("2999"));
    flushDeletions();
    // After the dropped rows are flushed fewer than 60 widgets are alive, so rows left behind are
    // released.
    QVERIFY(liveRows().size() < 60);

    // The keys reach rows that were never built; the current row always has its widget.
    list->setFocus();
    list->setCurrentRow(0);
    // Twelve Down keys from row 0 reach row 12, scrolling it into view and building its widget on
    // the way.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 12);
    QVERIFY(list->itemWidget(list->item(12)));
    QVERIFY(list->visualItemRect(list->item(12)).intersects(list->viewport()->rect()));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), sourceField(row(12)));

    // Edits made in a row survive it being dropped and built again.
    typeAtEnd(sourceField(row(12)), " edited");
    // The focus leaves row 12 first, so what keeps the edit is the stored text, not a row held
    // because it has the focus.
    list->setFocus();
    scrollAwayAndBack();
    QCOMPARE(sourceField(row(12))->toPlainText(), QStringLiteral("line 12 edited"));

    // Adding deep in the list renumbers every row that exists and every row built later.
    list->scrollToItem(list->item(1500));
    QCoreApplication::processEvents();
    QTest::mouseClick(addButton(row(1500)), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 1501);
    QCOMPARE(indexText(row(1502)), QStringLiteral("1502"));
    QCOMPARE(sourceField(row(1502))->toPlainText(), QStringLiteral("line 1501"));
    QCOMPARE(indexText(row(2999)), QStringLiteral("2999"));
    QCOMPARE(sourceField(row(3000))->toPlainText(), QStringLiteral("line 2999"));
}

void TestSrtListEditor::rowsThatDifferFromTheDocumentSurviveScrolling()
{
    QVERIFY(open(numberedDocument(500)));
    // Two rows made to differ from the document: a refused start time and an emptied source text.
    QPointer<SRTCustomItem> refused = row(0);
    retype(startField(refused), "25:00:00,000");
    QPointer<SRTCustomItem> emptied = row(1);
    clearByKeys(sourceField(emptied));
    // The keyboard leaves both rows, so only their content can be what keeps them alive.
    list->setFocus();

    scrollAwayAndBack();

    // Both still show what the user left there, in red; the document kept the old values.
    QVERIFY(refused && emptied);
    // The very same widget is still row 0, so these rows are kept instead of being dropped and
    // rebuilt.
    QCOMPARE(row(0), refused.data());
    QCOMPARE(startField(refused)->text(), QStringLiteral("25:00:00,000"));
    QCOMPARE(startField(refused)->styleSheet(), refusedTimeStyle.arg("lineEdit"));
    QCOMPARE(sourceField(emptied)->toPlainText(), QString());
    QCOMPARE(doc.subItems.at(0).startMs, 0);
    QCOMPARE(doc.subItems.at(1).rawText, QStringLiteral("line 1"));
}

void TestSrtListEditor::tabWalksRowsInRowOrderAfterScrolling()
{
    QVERIFY(open(numberedDocument(400)));
    // Scrolling up one row at a time builds each new top row after the rows below it.
    list->scrollToItem(list->item(200), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    // With per-item scrolling the scroll bar value counts rows, so each step of -1 brings exactly
    // one new row in at the top.
    QCOMPARE(list->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->value() - 1);
        QCoreApplication::processEvents();
    }
    // The row under the viewport's top-left corner, expected somewhere between 150 and 200 after
    // ten single-row steps upwards.
    const int top = list->indexAt(QPoint(5, 5)).row();
    QVERIFY(top > 150 && top < 200);

    // The delete button is the last stop of a row's tab chain, and Tab from it goes to the seek
    // button, the first stop of the next row.
    QPushButton* lastOfTopRow = deleteButton(row(top));
    lastOfTopRow->setFocus();
    QTest::keyClick(lastOfTopRow, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field<QPushButton>(row(top + 1), "seektoolButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), lastOfTopRow);

    // Walking on with Tab reaches rows far below the view, never built so far, one after the other.
    const int target = 230;
    QVERIFY(!list->itemWidget(list->item(target)));
    bool reached = false;
    // A row has seven tab stops, so walking from the top row to row 230 takes at most 7 stops per
    // row plus two spare; with top 180 that is 7*50+2 = 352 presses.
    for (int step = 0; step < 7 * (target - top) + 2 && !reached; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Reached only once row 230 has a widget and the focus is on its start time.
        reached = list->itemWidget(list->item(target)) && QApplication::focusWidget() == startField(row(target));
    }
    QVERIFY2(reached, "Tab walked out of row order");
}

namespace {

// What a walk over the list does between two checks of the tab order.
enum class WalkStep { ScrollBar, Wheel, Add, Delete, Reload, HideShow, TabAlong, Count };

// Runs pending events, then frees everything released with deleteLater, the state a walk step is
// checked in.
void runEvents()
{
    QCoreApplication::processEvents();
    flushDeletions();
}

// Any overlap with the viewport counts, so a row cut by an edge is in view.
bool rowInView(SRTQListWidget* list, int index)
{
    return list->visualItemRect(list->item(index)).intersects(list->viewport()->rect());
}

// Scans every item in order, so the result is ascending and its last entry is the lowest row in
// view.
QList<int> rowsInView(SRTQListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (rowInView(list, i))
            rows.append(i);
    }
    return rows;
}

// A disabled add or delete button, or a hidden field, is not a tab stop, so the walk checks skip
// it.
bool takesTab(const QWidget* widget)
{
    return widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

// The list row whose widget holds `widget`, or -1 when it is in no row.
int rowHolding(SRTQListWidget* list, const QWidget* widget)
{
    // Climbs to the ancestor that is a direct child of the viewport, which is where the list
    // places its row widgets.
    while (widget && widget->parentWidget() != list->viewport())
        widget = widget->parentWidget();
    // A linear search over all items; the widget found above is matched against each item's row
    // widget.
    for (int i = 0; widget && i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) == widget)
            return i;
    }
    return -1;
}

} // namespace

void TestSrtListEditor::textsReadBackAsHeld_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedAfterTyping");

    // Each case stores the same text as source and "en" translation, types after it, and expects
    // the stored text afterwards.
    const QString nbsp(QChar::Nbsp);
    QTest::newRow("no-break space kept") << "Ligne 1" + nbsp + "!" << "x" << "Ligne 1" + nbsp + "!x";
    // A typed no-break space is stored as it is, not turned into an ordinary space.
    QTest::newRow("no-break space typed") << "50" << nbsp + "km" << "50" + nbsp + "km";
    // A field ends a line at each of these alike; an edit stores the line feed it shows.
    QTest::newRow("CR LF") << "a\r\nb" << "x" << "a\nbx";
    QTest::newRow("CR") << "a\rb" << "x" << "a\nbx";
    QTest::newRow("line separator") << QString("a") + QChar::LineSeparator + "b" << "x" << "a\nbx";
    QTest::newRow("paragraph separator") << QString("a") + QChar::ParagraphSeparator + "b" << "x" << "a\nbx";
}

void TestSrtListEditor::textsReadBackAsHeld()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, storedAfterTyping);

    // 300 lines so that row 0 can scroll far enough out of view to be dropped.
    My_video_subORC input = numberedDocument(300);
    input.subItems[0].rawText = stored;
    input.subItems[0].translations["en"] = stored;
    QVERIFY(open(input));

    // Untouched, the row shows just its line: it is dropped out of view and built again.
    QPointer<SRTCustomItem> untouched = row(0);
    scrollAwayAndBack();
    // The untouched row was destroyed, so showing these characters did not count as the row
    // differing from its line.
    QVERIFY(!untouched);
    // Building and dropping the row left the stored text exactly as it was.
    QCOMPARE(doc.subItems.first().rawText, stored);

    typeAtEnd(sourceField(row(0)), typed);
    typeAtEnd(translationField(row(0)), typed);
    QCOMPARE(doc.subItems.first().rawText, storedAfterTyping);
    QCOMPARE(doc.subItems.first().translations.value("en"), storedAfterTyping);
}

void TestSrtListEditor::tabLeavesTheRowsOnlyAtTheEnds()
{
    // The list sits between the two page buttons, so Tab and Shift+Tab have somewhere to go
    // outside the rows.
    QVERIFY(open(numberedDocument(3), true, Host::BetweenPageButtons));
    // The seek button is the first tab stop of the first row.
    QWidget* firstField = field<QPushButton>(row(0), "seektoolButton");
    firstField->setFocus();
    QTest::keyClick(firstField, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    // The list itself is a stop for Shift+Tab only: Tab from it goes back into the rows.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), firstField);

    deleteButton(row(2))->setFocus();
    // Tab from the last stop of the last row leaves the rows for the button below.
    QTest::keyClick(deleteButton(row(2)), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), pageButtonBelow);
}

namespace {

// Where the keyboard focus is, as a test reads it: "row 3 lineEdit", "list", or a page button's text.
QString focusedPlace(SRTQListWidget* list)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("nothing");
    if (focused == list)
        return QStringLiteral("list");
    const int index = rowHolding(list, focused);
    if (index >= 0)
        return QStringLiteral("row %1 %2").arg(index).arg(focused->objectName());
    if (auto* button = qobject_cast<QPushButton*>(focused))
        return button->text();
    return focused->objectName();
}

// Builds the same "row n name" string focusedPlace produces for a field inside a row.
QString rowField(int index, const char* name)
{
    return QStringLiteral("row %1 %2").arg(index).arg(QLatin1String(name));
}

// Which widget holds the focus before the key is pressed; the data tables carry it as an int
// column.
enum class FocusStart { ButtonAbove, ButtonBelow, List };

// Stands for the last row in view, which depends on the window's height.
constexpr int lastRowInView = -2;

} // namespace

void TestSrtListEditor::tabIntoTheListReachesARow_data()
{
    // Tab into the rows lands on the current row's seek button, or on the top row in view when
    // there is none; Shift+Tab lands on the current row's delete button, or the last row in view,
    // or its translation when add and delete are off; from the list, Shift+Tab leaves, and the
    // wrap around the window skips the rows.
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("buttonsEnabled");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("landedRow"); // -1: outside the rows
    QTest::addColumn<QString>("landed"); // the field's name, or where the focus went outside the rows

    const int above = int(FocusStart::ButtonAbove);
    const int below = int(FocusStart::ButtonBelow);
    const int list = int(FocusStart::List);
    const QString seek = QStringLiteral("seektoolButton");
    const QString del = QStringLiteral("delpushButton");
    QTest::newRow("Tab from above: the current row") << above << true << true << 2 << 0 << 2 << seek;
    QTest::newRow("Tab from above: no current row") << above << true << true << -1 << 0 << 0 << seek;
    QTest::newRow("Tab from above: no current row, scrolled") << above << true << true << -1 << 20 << 20 << seek;
    // Row 30 starts out of view at top 0; the check below also requires it to be in view once the
    // keyboard is there.
    QTest::newRow("Tab from above: current row out of view") << above << true << true << 30 << 0 << 30 << seek;
    QTest::newRow("Tab from the list: the current row") << list << true << true << 1 << 0 << 1 << seek;
    QTest::newRow("Tab from the list: no current row, scrolled") << list << true << true << -1 << 20 << 20 << seek;
    QTest::newRow("Shift+Tab from below: the current row") << below << false << true << 1 << 0 << 1 << del;
    QTest::newRow("Shift+Tab from below: no current row") << below << false << true << -1 << 0 << lastRowInView << del;
    QTest::newRow("Shift+Tab from below: no current row, scrolled") << below << false << true << -1 << 20 << lastRowInView << del;
    QTest::newRow("Shift+Tab from below: rows without add and delete")
        << below << false << false << 1 << 0 << 1 << QStringLiteral("textEdit_2");
    QTest::newRow("Shift+Tab from the list leaves it") << list << false << true << 1 << 0 << -1 << QStringLiteral("导入SRT字幕");
    // The rows lie between the two buttons: the wrap around the window passes them by.
    QTest::newRow("Tab from below wraps past the rows") << below << true << true << 1 << 0 << -1 << QStringLiteral("导入SRT字幕");
    QTest::newRow("Shift+Tab from above wraps past the rows") << above << false << true << 1 << 0 << -1 << QStringLiteral("导出srt字幕");
}

void TestSrtListEditor::tabIntoTheListReachesARow()
{
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(bool, buttonsEnabled);
    QFETCH(int, currentRow);
    QFETCH(int, topRow);
    QFETCH(int, landedRow);
    QFETCH(QString, landed);

    QVERIFY(open(numberedDocument(60), buttonsEnabled, Host::BetweenPageButtons));
    // The cast gives the conditional operator one common pointer type for the two buttons and the
    // list.
    QWidget* from = start == int(FocusStart::ButtonAbove) ? pageButtonAbove
        : start == int(FocusStart::ButtonBelow)           ? static_cast<QWidget*>(pageButtonBelow)
                                                          : list;
    from->setFocus();
    QCOMPARE(QApplication::focusWidget(), from);
    // Set after the focus: a list that takes the focus with no current row makes one current.
    list->setCurrentRow(currentRow);
    // The chosen row is scrolled to the top before the key, so the "top row in view" cases see the
    // intended row.
    list->scrollToItem(list->item(topRow), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // The last row in view is only known after scrolling, since it depends on the window's height.
    if (landedRow == lastRowInView)
        landedRow = rowsInView(list).last();

    // Shift+Tab is sent as Backtab with the Shift modifier, as a keyboard produces it.
    QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);

    QCOMPARE(focusedPlace(list), landedRow < 0 ? landed : rowField(landedRow, qPrintable(landed)));
    if (landedRow >= 0)
        QVERIFY(rowInView(list, landedRow));
    // The line the keyboard went into is the highlighted one.
    QCOMPARE(list->currentRow(), landedRow >= 0 ? landedRow : currentRow);
}

void TestSrtListEditor::deleteFromTheKeyboardKeepsTheFocusInTheRows_data()
{
    // Deleting a middle row puts the keyboard on the delete button of the row that moved up,
    // deleting the last row puts it on the row before's, and deleting the only row leaves it on
    // the list; Tab afterwards goes on from there.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("afterTab");

    QTest::newRow("a middle row: the row that took its place")
        << 4 << 1 << rowField(1, "delpushButton") << rowField(2, "seektoolButton");
    QTest::newRow("the last row: the row before") << 4 << 3 << rowField(2, "delpushButton") << QStringLiteral("导出srt字幕");
    QTest::newRow("deep in a long list") << 60 << 30 << rowField(30, "delpushButton") << rowField(31, "seektoolButton");
    QTest::newRow("the only row: the list") << 1 << 0 << QStringLiteral("list") << QStringLiteral("导出srt字幕");
}

void TestSrtListEditor::deleteFromTheKeyboardKeepsTheFocusInTheRows()
{
    QFETCH(int, lines);
    QFETCH(int, deleted);
    QFETCH(QString, focusAfter);
    QFETCH(QString, afterTab);

    QVERIFY(open(numberedDocument(lines), true, Host::BetweenPageButtons));
    // Scrolls the doomed row into view so its delete button can take the focus.
    list->scrollToItem(list->item(deleted));
    QCoreApplication::processEvents();
    QPushButton* doomed = deleteButton(row(deleted));
    doomed->setFocus();
    // Space activates the focused button, a delete from the keyboard rather than a mouse click.
    QTest::keyClick(doomed, Qt::Key_Space);
    flushDeletions();

    QCOMPARE(doc.subItems.size(), lines - 1);
    checkRowsMatchDocument();
    QCOMPARE(focusedPlace(list), focusAfter);
    // The focus stays in a row that is in view and is the current one; the case that leaves it on
    // the list is skipped.
    if (QWidget* focused = QApplication::focusWidget(); focused != list) {
        QVERIFY(rowInView(list, rowHolding(list, focused)));
        QCOMPARE(list->currentRow(), rowHolding(list, focused));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedPlace(list), afterTab);
}

void TestSrtListEditor::destroyedWithTheFocusInARow_data()
{
    // Destroys either the list itself or the page holding it, right away or through deleteLater.
    QTest::addColumn<bool>("wholePage");
    QTest::addColumn<bool>("later");
    QTest::newRow("list") << false << false;
    QTest::newRow("list, deleteLater") << false << true;
    QTest::newRow("page") << true << false;
    QTest::newRow("page, deleteLater") << true << true;
}

void TestSrtListEditor::destroyedWithTheFocusInARow()
{
    QFETCH(bool, wholePage);
    QFETCH(bool, later);

    QVERIFY(open(numberedDocument(20), true, Host::OnAPage));
    // The keyboard is inside a row when the list goes away.
    sourceField(row(1))->setFocus();
    QCOMPARE(QApplication::focusWidget(), sourceField(row(1)));

    // Deleting the focused row moves the focus, which the list follows: it must not be
    // called back once its own part is gone.
    QPointer<QWidget> doomed = wholePage ? page : static_cast<QWidget*>(list);
    // The member is cleared at once because it would dangle after the deletion.
    list = nullptr;
    if (later)
        doomed->deleteLater();
    else
        delete doomed;
    flushDeletions();
    // The QPointer shows the page or list was really destroyed, and the window itself still
    // exists.
    QVERIFY(!doomed);
    QVERIFY(window->isVisible());
}

void TestSrtListEditor::tabStaysInRowOrderThroughARandomWalk_data()
{
    QTest::addColumn<quint32>("seed");
    // Seeds 106 and 128 sent Tab from a row in the middle of the list to the page's buttons.
    QTest::newRow("seed 106") << 106u;
    QTest::newRow("seed 128") << 128u;
    QTest::newRow("seed 1") << 1u;
}

void TestSrtListEditor::tabStaysInRowOrderThroughARandomWalk()
{
    QFETCH(quint32, seed);
    // A fixed seed per data row makes every walk repeat exactly.
    QRandomGenerator random(seed);

    // 600 lines between the two page buttons.
    QVERIFY(open(numberedDocument(600), true, Host::BetweenPageButtons));

    QScrollBar* bar = list->verticalScrollBar();
    // Picks one row in view at random, or null when none is; bounded(n) returns 0 to n-1.
    const auto randomRowInView = [&]() -> SRTCustomItem* {
        const QList<int> rows = rowsInView(list);
        return rows.isEmpty() ? nullptr : row(rows.at(random.bounded(int(rows.size()))));
    };

    // From every field of every row in view, Tab and Shift+Tab stay in that row or go to the
    // row next to it, which is then in view; only the ends of the list let the focus out.
    const auto checkTabOrder = [&](int step) {
        for (const int index : rowsInView(list)) {
            for (int position = 0; position < 7; ++position) {
                for (const bool forward : { true, false }) {
                    SRTCustomItem* from = row(index);
                    // Every row has seven tab-chain positions, and each is tried with both Tab and
                    // Shift+Tab.
                    QWidget* start = from->tabChain().at(position);
                    if (!takesTab(start))
                        continue;
                    start->setFocus(Qt::OtherFocusReason);
                    // A field that counts as a tab stop but cannot take the focus is reported as a
                    // fault at once.
                    if (QApplication::focusWidget() != start)
                        return QStringLiteral("step %1: row %2 field %3 takes no focus").arg(step).arg(index).arg(position);
                    QTest::keyClick(start, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                    // Only deferred deletions are run, so rows the focus change dropped are
                    // destroyed before the new focus is read, with no other posted events handled.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QWidget* landed = QApplication::focusWidget();
                    const int landedRow = rowHolding(list, landed);
                    const auto where = [&] {
                        return QStringLiteral("step %1: %2 from row %3 field %4 of %5 went to row %6 (%7)")
                            .arg(step).arg(forward ? "Tab" : "Shift+Tab").arg(index).arg(position).arg(list->count())
                            .arg(landedRow)
                            .arg(landed ? landed->objectName() + "/" + landed->metaObject()->className() : "none");
                    };
                    // The landed widget's position in its row's chain, or -1 when it is not in a
                    // row.
                    const int landedPosition = landedRow >= 0 ? row(landedRow)->tabChain().indexOf(landed) : -1;
                    // Staying in the same row counts only if the focus moved forward for Tab or
                    // backward for Shift+Tab.
                    const bool sameRow = landedRow == index && (forward ? landedPosition > position : landedPosition < position);
                    const bool nextRow = landedRow == index + (forward ? 1 : -1);
                    // Leaving the rows is allowed only forward from the last row or backward from
                    // the first.
                    const bool leftAtAnEnd = landedRow < 0 && (forward ? index == list->count() - 1 : index == 0);
                    if (!sameRow && !nextRow && !leftAtAnEnd)
                        return where();
                    // A row the focus reached must also be in view.
                    if (landedRow >= 0 && !rowInView(list, landedRow))
                        return where() + " out of view";
                }
            }
        }
        // An empty string means every field passed.
        return QString();
    };

    const int steps = 30;
    for (int step = 0; step < steps; ++step) {
        // Count serves as the number of real steps, so the random pick never yields it.
        switch (WalkStep(random.bounded(int(WalkStep::Count)))) {
        case WalkStep::ScrollBar:
            // Mostly a few rows at a time, now and then a jump.
            if (random.bounded(4) == 0)
                bar->setValue(random.bounded(bar->maximum() + 1));
            else
                bar->setValue(bar->value() + random.bounded(-6, 7));
            break;
        case WalkStep::Wheel: {
            const QPoint at = list->viewport()->rect().center();
            // 120 is the angle delta of one wheel notch, so this turns between three notches up
            // and three down.
            const QPoint delta(0, 120 * random.bounded(-3, 4));
            // No pixel delta and the angle delta in the angleDelta position, without buttons,
            // modifiers or a scroll phase.
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
            break;
        }
        case WalkStep::Add:
            if (SRTCustomItem* r = randomRowInView())
                QTest::mouseClick(addButton(r), Qt::LeftButton);
            break;
        case WalkStep::Delete:
            // Deletes only while more than 20 lines remain, so the list stays longer than the
            // view.
            if (SRTCustomItem* r = randomRowInView(); r && list->count() > 20)
                QTest::mouseClick(deleteButton(r), Qt::LeftButton);
            break;
        case WalkStep::Reload:
            list->reloadData(true);
            break;
        case WalkStep::HideShow:
            list->hide();
            runEvents();
            list->show();
            break;
        case WalkStep::TabAlong:
            if (SRTCustomItem* r = randomRowInView()) {
                // Tabs from a random field of a random row in view, 1 to 19 times in one
                // direction, stopping if the focus is lost.
                r->tabChain().at(random.bounded(7))->setFocus();
                const bool forward = random.bounded(2) == 0;
                for (int presses = random.bounded(1, 20); presses > 0 && QApplication::focusWidget(); --presses)
                    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
            }
            break;
        case WalkStep::Count:
            break;
        }
        // Runs pending events and deletions so the tab order is checked on a settled list.
        runEvents();
        const QString fault = checkTabOrder(step);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void TestSrtListEditor::returnInAClickedFieldStaysOnItsLine_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<qint64>("storedMs");
    // 8 minutes is 480000 ms; 00:08:01,500 is 481500 ms.
    QTest::newRow("start time") << "lineEdit" << "00:08:00,000" << false << qint64(480000);
    QTest::newRow("end time") << "lineEdit_2" << "00:08:01,500" << true << qint64(481500);
}

// Scrolled deep into a long list, the user clicks into a line's time, types and presses
// Return: the time is stored and the keys carry on in that line's text, where the view is.
void TestSrtListEditor::returnInAClickedFieldStaysOnItsLine()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(bool, isEnd);
    QFETCH(qint64, storedMs);

    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // Right after open, row 0 is current, far from the line that gets clicked.
    QCOMPARE(list->currentRow(), 0);
    QScrollBar* bar = list->verticalScrollBar();
    // With per-item scrolling this puts row 150 near the top; the value actually reached is kept
    // for the comparison below.
    bar->setValue(150);
    QCoreApplication::processEvents();
    const int scrolledTo = bar->value();
    QVERIFY(rowInView(list, 150));

    auto* time = field<QLineEdit>(row(150), qPrintable(fieldName));
    QTest::mouseClick(time, Qt::LeftButton, {}, time->rect().center());
    QCOMPARE(QApplication::focusWidget(), time);
    // The click alone made the clicked line current.
    QCOMPARE(list->currentRow(), 150);
    // Control+A selects the whole time so the typed value replaces it.
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(time, typed);
    // Return stores the time and moves the keyboard to the same line's source text.
    QTest::keyClick(time, Qt::Key_Return);
    QCoreApplication::processEvents();

    SRTCustomItem* line = row(150);
    QCOMPARE(isEnd ? doc.subItems.at(150).endMs : doc.subItems.at(150).startMs, storedMs);
    QCOMPARE(focusedPlace(list), rowField(150, "textEdit"));
    QCOMPARE(QApplication::focusWidget(), sourceField(line));
    QCOMPARE(list->currentRow(), 150);
    // The view did not scroll back towards row 0, the row that was current before the click.
    QCOMPARE(bar->value(), scrolledTo);
    // The edit did not go to row 0, the row that was current before the click.
    QCOMPARE(doc.subItems.at(0).startMs, 0);
}

void TestSrtListEditor::keysMoveOnFromTheClickedLine_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expectedRow");

    // Down and Up move one line from the clicked row 150, Control+Up does so from either text, and
    // Return on the seek button keeps row 150 and sends the keyboard into its source text.
    QTest::newRow("Down in the start time") << "lineEdit" << int(Qt::Key_Down) << int(Qt::NoModifier) << 151;
    QTest::newRow("Up in the end time") << "lineEdit_2" << int(Qt::Key_Up) << int(Qt::NoModifier) << 149;
    QTest::newRow("Control+Up in the text") << "textEdit" << int(Qt::Key_Up) << int(Qt::ControlModifier) << 149;
    QTest::newRow("Control+Up in the translation") << "textEdit_2" << int(Qt::Key_Up) << int(Qt::ControlModifier) << 149;
    QTest::newRow("Return on the seek button") << "seektoolButton" << int(Qt::Key_Return) << int(Qt::NoModifier) << 150;
}

// Clicking into any control of a row makes it the current row: the list's keys move on
// from there, and the view stays on it.
void TestSrtListEditor::keysMoveOnFromTheClickedLine()
{
    QFETCH(QString, fieldName);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expectedRow);

    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // The current row starts far from the clicked one, so any key acting on the old row would
    // show.
    list->setCurrentRow(3);
    QScrollBar* bar = list->verticalScrollBar();
    // Row 149 at the top keeps both row 150 and row 151 in view.
    bar->setValue(149);
    QCoreApplication::processEvents();
    QVERIFY(rowInView(list, 150));
    QVERIFY(rowInView(list, 151));

    QWidget* clicked = field<QWidget>(row(150), qPrintable(fieldName));
    // A text edit takes its clicks on its viewport.
    auto* scrollArea = qobject_cast<QAbstractScrollArea*>(clicked);
    QWidget* target = scrollArea ? scrollArea->viewport() : clicked;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCOMPARE(QApplication::focusWidget(), clicked);
    QCOMPARE(list->currentRow(), 150);
    // No click added a line.
    QCOMPARE(doc.subItems.size(), 240);

    QTest::keyClick(clicked, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(list->currentRow(), expectedRow);
    // The keyboard goes to the same field in the new row, except after Return, which goes to the
    // source text.
    QCOMPARE(focusedPlace(list), rowField(expectedRow, key == Qt::Key_Return ? "textEdit" : qPrintable(fieldName)));
    QVERIFY(rowInView(list, expectedRow));
    // The view moved by at most one row.
    QVERIFY(qAbs(bar->value() - 149) <= 1);
}

// A disabled button takes no focus and swallows its click, and a text edit reached by Tab
// has the focus already when it is clicked: either click selects its line all the same.
void TestSrtListEditor::clickSelectsTheLineOfAnyControl()
{
    // The rows are built with add and delete disabled.
    QVERIFY(open(numberedDocument(240), false, Host::BetweenPageButtons));
    list->setCurrentRow(3);
    list->verticalScrollBar()->setValue(149);
    QCoreApplication::processEvents();
    QVERIFY(rowInView(list, 152));

    // The disabled add button only selects its line; nothing is added.
    QTest::mouseClick(addButton(row(150)), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(doc.subItems.size(), 240);

    QTest::mouseClick(translationField(row(151))->viewport(), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 151);
    // Tabs at most eight times, enough to cross from the translation of row 151 into the source
    // text of row 152.
    for (int step = 0; step < 8 && QApplication::focusWidget() != sourceField(row(152)); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedPlace(list), rowField(152, "textEdit"));
    QCOMPARE(list->currentRow(), 152);

    // The highlight is moved back to 150 while the keyboard stays in row 152's source text, so the
    // next click must select the line again.
    list->setCurrentRow(150);
    QTest::mouseClick(sourceField(row(152))->viewport(), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 152);
    QTest::keyClick(sourceField(row(152)), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 151);
    QCOMPARE(focusedPlace(list), rowField(151, "textEdit"));
}

void TestSrtListEditor::clickOnALinePartlyInViewActs_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("add") << "addpushButton";
    QTest::newRow("delete") << "delpushButton";
    QTest::newRow("seek") << "seektoolButton";
}

// The user clicks a button of the line that the view's bottom edge cuts: the view stands still
// until the button is released, so the click lands on the button pressed and does what it says.
void TestSrtListEditor::clickOnALinePartlyInViewActs()
{
    QFETCH(QString, button);

    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    QSignalSpy seeks(list, &SRTQListWidget::setVideoPosition);
    // A copy of the document before the click, so the cut line's original values can be read after
    // lines shift.
    const My_video_subORC before = doc;
    // The helper returns the index of the row whose button it clicked.
    const int cut = TranslationPageSteps::clickAButtonOfTheCutRow(list, qPrintable(button));
    QVERIFY(cut > 150);
    const My_video_subItem& line = before.subItems.at(cut);

    if (button == "addpushButton") {
        QCOMPARE(doc.subItems.size(), 241);
        // The added line starts where the cut line ended.
        QCOMPARE(doc.subItems.at(cut + 1).startMs, line.endMs);
        QCOMPARE(doc.subItems.at(cut + 1).rawText, QString());
        QCOMPARE(list->currentRow(), cut + 1);
    } else if (button == "delpushButton") {
        QCOMPARE(doc.subItems.size(), 239);
        // The deleted line's place is taken by the following one, "line cut+1".
        QCOMPARE(doc.subItems.at(cut).rawText, QStringLiteral("line %1").arg(cut + 1));
    } else {
        QCOMPARE(seeks.size(), 1);
        // The seek sends the cut line's start and leaves that button in view.
        QCOMPARE(seeks.first().first().toLongLong(), line.startMs);
        QCOMPARE(doc.subItems.size(), 240);
        QVERIFY(TranslationPageSteps::middleInView(list, field<QWidget>(row(cut), "seektoolButton")));
    }
    checkRowsMatchDocument();
}

void TestSrtListEditor::tabMakesTheReachedLineCurrent_data()
{
    QTest::addColumn<bool>("buttonsEnabled");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("reachedRow");
    QTest::addColumn<QString>("reached");

    // From row 150, Tab reaches row 151's start time, and Shift+Tab from the seek button reaches
    // row 149's delete button, or its translation when add and delete are off.
    QTest::newRow("Tab from the text to the next line's start time") << true << "textEdit" << true << 151 << "lineEdit";
    QTest::newRow("the same without add and delete") << false << "textEdit" << true << 151 << "lineEdit";
    QTest::newRow("Shift+Tab from the seek button to the line before")
        << true << "seektoolButton" << false << 149 << "delpushButton";
    QTest::newRow("Shift+Tab without add and delete") << false << "seektoolButton" << false << 149 << "textEdit_2";
}

// Tab carries the keyboard into the next line's fields: that line is then the highlighted one,
// and Return after a time typed there goes on to its own text.
void TestSrtListEditor::tabMakesTheReachedLineCurrent()
{
    QFETCH(bool, buttonsEnabled);
    QFETCH(QString, clicked);
    QFETCH(bool, forward);
    QFETCH(int, reachedRow);
    QFETCH(QString, reached);

    QVERIFY(open(numberedDocument(240), buttonsEnabled, Host::BetweenPageButtons));
    // Row 148 at the top keeps rows 149 to 151 in view.
    list->verticalScrollBar()->setValue(148);
    QCoreApplication::processEvents();
    TranslationPageSteps::clickInto(field<QWidget>(row(150), qPrintable(clicked)));
    QCOMPARE(list->currentRow(), 150);

    const QString target = rowField(reachedRow, qPrintable(reached));
    // At most eight presses, enough to leave one row and reach the target field of the next.
    for (int step = 0; step < 8 && focusedPlace(list) != target; ++step)
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
            forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCOMPARE(focusedPlace(list), target);
    QCOMPARE(list->currentRow(), reachedRow);

    if (auto* time = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, "00:08:00,000");
        QTest::keyClick(time, Qt::Key_Return);
        QCOMPARE(doc.subItems.at(reachedRow).startMs, 480000);
        QCOMPARE(doc.subItems.at(150).startMs, 300000);
    } else if (qobject_cast<QPushButton*>(QApplication::focusWidget())) {
        // Return on a button also sends the keyboard to its line's source text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        return; // a text edit takes Return as a line break of its own
    }
    QCOMPARE(focusedPlace(list), rowField(reachedRow, "textEdit"));
    QCOMPARE(list->currentRow(), reachedRow);
}

void TestSrtListEditor::arrowsTakeTheKeyboardAlong_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("expectedRow");

    const int none = int(Qt::NoModifier);
    const int control = int(Qt::ControlModifier);
    QTest::newRow("Down 20 times in the start time") << 150 << "lineEdit" << int(Qt::Key_Down) << none << 20 << 170;
    QTest::newRow("Up 20 times in the end time") << 150 << "lineEdit_2" << int(Qt::Key_Up) << none << 20 << 130;
    QTest::newRow("Control+Up 20 times in the text") << 150 << "textEdit" << int(Qt::Key_Up) << control << 20 << 130;
    QTest::newRow("one Down in the start time") << 150 << "lineEdit" << int(Qt::Key_Down) << none << 1 << 151;
    QTest::newRow("Up in the first line") << 0 << "lineEdit" << int(Qt::Key_Up) << none << 1 << 0;
    QTest::newRow("Down in the last line") << 239 << "lineEdit_2" << int(Qt::Key_Down) << none << 1 << 239;
    // The text edit moves its cursor with the plain arrows itself.
    QTest::newRow("Down in the text") << 150 << "textEdit" << int(Qt::Key_Down) << none << 1 << 150;
}

// Up, Down and Control+Up move the highlight, and the keyboard goes with it into the same field
// of the highlighted line, in view: what the user types next goes into the line they see.
void TestSrtListEditor::arrowsTakeTheKeyboardAlong()
{
    QFETCH(int, line);
    QFETCH(QString, fieldName);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QFETCH(int, expectedRow);

    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // Scrolls the starting line into view before clicking into it.
    list->scrollToItem(list->item(line));
    QCoreApplication::processEvents();
    TranslationPageSteps::clickInto(field<QWidget>(row(line), qPrintable(fieldName)));
    QCOMPARE(list->currentRow(), line);

    TranslationPageSteps::pressKeys(Qt::Key(key), Qt::KeyboardModifiers(modifiers), presses);
    QCOMPARE(list->currentRow(), expectedRow);
    QCOMPARE(focusedPlace(list), rowField(expectedRow, qPrintable(fieldName)));
    // The keyboard's field is not only in view but well inside it.
    QVERIFY(TranslationPageSteps::middleInView(list, QApplication::focusWidget()));

    if (auto* time = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, "00:00:01,000");
        QTest::keyClick(time, Qt::Key_Return);
        const My_video_subItem& edited = doc.subItems.at(expectedRow);
        // 1000 ms is stored in whichever time field the keyboard reached.
        QCOMPARE(time == startField(row(expectedRow)) ? edited.startMs : edited.endMs, 1000);
        if (expectedRow != line)
            QCOMPARE(doc.subItems.at(line).startMs, line * 2000LL);
        QCOMPARE(doc.subItems.at(line).endMs, expectedRow == line && fieldName == "lineEdit_2" ? 1000 : line * 2000LL + 1500);
    }
}

// The list tells its host when the lines' source texts change (the points estimate follows
// them): an edit of a row's text, an added and a deleted line; a time or translation edit
// changes nothing that is sent.
void TestSrtListEditor::rowTextEditsAreAnnounced()
{
    QVERIFY(open(numberedDocument(3)));
    QSignalSpy edits(list, &SRTQListWidget::linesEdited);
    // Two typed characters give two signals, one per stored change of the source text.
    typeAtEnd(sourceField(row(1)), "ab");
    QCOMPARE(edits.size(), 2);
    typeAtEnd(translationField(row(1)), "x");
    retype(startField(row(1)), "00:00:01,000");
    // Neither the translation edit nor the time edit sent anything.
    QCOMPARE(edits.size(), 2);
    // An emptied text is refused: the line keeps its text, nothing changed.
    clearByKeys(sourceField(row(2)));
    QCOMPARE(edits.size(), 2);
    // An added line sends one signal, and so does a deleted line below.
    QTest::mouseClick(addButton(row(0)), Qt::LeftButton);
    QCOMPARE(edits.size(), 3);
    QTest::mouseClick(deleteButton(row(1)), Qt::LeftButton);
    QCOMPARE(edits.size(), 4);
    flushDeletions();
    // Three lines again: one added and one deleted.
    QCOMPARE(doc.subItems.size(), 3);
}

void TestSrtListEditor::clickIntoACutRowBringsItIntoView_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("heldKey");
    // Key_unknown marks the cases where no key is pressed while the mouse button is down.
    const int none = int(Qt::Key_unknown);
    QTest::newRow("source text") << "textEdit" << none;
    QTest::newRow("translation") << "textEdit_2" << none;
    QTest::newRow("start time") << "lineEdit" << none;
    QTest::newRow("end time") << "lineEdit_2" << none;
    QTest::newRow("Down while the button is down") << "lineEdit" << int(Qt::Key_Down);
    QTest::newRow("Up while the button is down") << "lineEdit_2" << int(Qt::Key_Up);
}

// The user clicks into a field of the line that the view's bottom edge cuts: the view stands
// still while the button is down, then brings the field with the keyboard wholly into sight.
void TestSrtListEditor::clickIntoACutRowBringsItIntoView()
{
    QFETCH(QString, fieldName);
    QFETCH(int, heldKey);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // The helper does every check itself; this test only chooses the field and the key.
    TranslationPageSteps::clickIntoTheCutRowAndType(list, doc.subItems, qPrintable(fieldName), Qt::Key(heldKey));
}

void TestSrtListEditor::releaseTakenByABoxEndsTheHold()
{
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    TranslationPageSteps::releaseTakenByABoxThenDown(list);
}

void TestSrtListEditor::addedLineTakesTheKeyboard_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("bySpace");
    // A line is added after 150 by click or by Space, and after the last line.
    QTest::newRow("a click on add") << 150 << false;
    QTest::newRow("Space on add") << 150 << true;
    QTest::newRow("after the last line") << 239 << false;
}

void TestSrtListEditor::addedLineTakesTheKeyboard()
{
    QFETCH(int, line);
    QFETCH(bool, bySpace);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    TranslationPageSteps::addALineAndType(list, doc.subItems, line, bySpace);
    // A failed check inside the helper returns only from the helper, so the test stops here before
    // indexing lines that may not exist.
    if (QTest::currentTestFailed())
        return;
    // The added line starts at the end of the line it was added after.
    QCOMPARE(doc.subItems.at(line + 1).startMs, doc.subItems.at(line).endMs);
    checkRowsMatchDocument();
}

void TestSrtListEditor::arrowsOnAButtonStepTheLine_data()
{
    QTest::addColumn<bool>("buttonsEnabled");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("expectedLine");
    const int up = int(Qt::Key_Up);
    const int down = int(Qt::Key_Down);
    // One press moves one line and twenty move twenty, clamped at the first and last lines; with
    // add and delete off, three Downs on seek reach 153.
    QTest::newRow("Down on seek") << true << 150 << "seektoolButton" << down << 1 << 151;
    QTest::newRow("Up on add") << true << 150 << "addpushButton" << up << 1 << 149;
    QTest::newRow("Down on delete") << true << 150 << "delpushButton" << down << 1 << 151;
    QTest::newRow("Down 20 times on seek") << true << 150 << "seektoolButton" << down << 20 << 170;
    QTest::newRow("Up 20 times on delete") << true << 150 << "delpushButton" << up << 20 << 130;
    QTest::newRow("Up on the first line") << true << 0 << "addpushButton" << up << 1 << 0;
    QTest::newRow("Down on the last line") << true << 239 << "seektoolButton" << down << 1 << 239;
    QTest::newRow("Down on seek, add and delete off") << false << 150 << "seektoolButton" << down << 3 << 153;
}

// Up and Down on a row's button step the line as they do from a time field: the keyboard goes
// to the same button of the line then highlighted.
void TestSrtListEditor::arrowsOnAButtonStepTheLine()
{
    QFETCH(bool, buttonsEnabled);
    QFETCH(int, line);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, expectedLine);
    QVERIFY(open(numberedDocument(240), buttonsEnabled, Host::BetweenPageButtons));
    TranslationPageSteps::arrowsOnAButton(list, line, qPrintable(button), Qt::Key(key), presses, expectedLine);
    // Arrows on the add and delete buttons never add or delete a line.
    QCOMPARE(doc.subItems.size(), 240);
}

void TestSrtListEditor::rebuildKeepsTheKeyboardInItsField_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("target"); // the target language of the rebuild
    QTest::newRow("source text") << "textEdit" << "en";
    QTest::newRow("source text, target changed") << "textEdit" << "ja";
    QTest::newRow("translation") << "textEdit_2" << "en";
    QTest::newRow("start time being typed") << "lineEdit" << "en";
    QTest::newRow("end time being typed, target changed") << "lineEdit_2" << "ja";
}

// The rows are rebuilt (a translation came in, the target changed) while the user types in a
// line: the keyboard stays where it was, and so do the highlight and the view.
void TestSrtListEditor::rebuildKeepsTheKeyboardInItsField()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, target);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // The callback is the rebuild run while the user types; it changes the target language and
    // reloads.
    TranslationPageSteps::typeWhileTheRowsAreRebuilt(list, doc.subItems, qPrintable(fieldName), [&] {
        doc.setTranslate_languages(target);
        list->reloadData(true);
    });
    if (QTest::currentTestFailed())
        return;
    // The translation shows the rebuild's target, for example "JA " after a change to "ja".
    QCOMPARE(translationField(row(150))->toPlainText().left(3), target.toUpper() + " ");
    QCOMPARE(doc.subItems.at(0).rawText, QStringLiteral("line 0"));
}

void TestSrtListEditor::rebuildKeepsARefusedEdit_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("a time that is no time") << "lineEdit_2";
    QTest::newRow("an emptied text") << "textEdit";
}

// A refused edit is in the field only: a rebuild while the user mends it keeps it there, red,
// and the line unchanged until the mend is taken.
void TestSrtListEditor::rebuildKeepsARefusedEdit()
{
    QFETCH(QString, fieldName);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    list->scrollToItem(list->item(150));
    QCoreApplication::processEvents();
    // Row 150 is in view, so the field can be clicked into.
    auto* refused = field<QWidget>(row(150), qPrintable(fieldName));
    TranslationPageSteps::clickInto(refused);
    auto* time = qobject_cast<QLineEdit*>(refused);
    // Control+A selects everything in either a line edit or a text edit.
    QTest::keyClick(refused, Qt::Key_A, Qt::ControlModifier);
    if (time) {
        QTest::keyClicks(time, "25:00:00,000");
        QTest::keyClick(time, Qt::Key_Return);
    } else {
        // An emptied source text is the refused edit here.
        QTest::keyClick(refused, Qt::Key_Backspace);
    }
    QCOMPARE(refused->styleSheet(), refusedTimeStyle.arg(fieldName));

    list->reloadData(true);
    auto* rebuilt = field<QWidget>(row(150), qPrintable(fieldName));
    // The reload built a new widget, and the keyboard moved to it.
    QVERIFY(rebuilt != refused);
    QCOMPARE(QApplication::focusWidget(), rebuilt);
    QCOMPARE(rebuilt->styleSheet(), refusedTimeStyle.arg(fieldName));
    if (time)
        QCOMPARE(endField(row(150))->text(), QStringLiteral("25:00:00,000"));
    else
        QCOMPARE(sourceField(row(150))->toPlainText(), QString());
    QCOMPARE(doc.subItems.at(150).endMs, 150 * 2000LL + 1500);
    QCOMPARE(doc.subItems.at(150).rawText, QStringLiteral("line 150"));

    if (time) {
        QTest::keyClick(rebuilt, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(rebuilt, "00:00:02,000");
        QTest::keyClick(rebuilt, Qt::Key_Return);
        // 00:00:02,000 is taken and stored as 2000 ms.
        QCOMPARE(doc.subItems.at(150).endMs, 2000);
    } else {
        QTest::keyClicks(rebuilt, "new");
        QCOMPARE(doc.subItems.at(150).rawText, QStringLiteral("new"));
    }
    QCOMPARE(rebuilt->styleSheet(), validTimeStyle.arg(fieldName));
    QCOMPARE(list->currentRow(), 150);
}

void TestSrtListEditor::rebuildWithoutTheKeyboardsLine_data()
{
    QTest::addColumn<bool>("lineGone");
    QTest::newRow("keyboard outside the rows") << false;
    QTest::newRow("the keyboard's line gone") << true;
}

// Otherwise a rebuild makes the remembered row current.
void TestSrtListEditor::rebuildWithoutTheKeyboardsLine()
{
    QFETCH(bool, lineGone);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    list->verticalScrollBar()->setValue(148);
    QCoreApplication::processEvents();
    TranslationPageSteps::clickInto(sourceField(row(150)));
    QCOMPARE(list->currentRow(), 150);
    // Removing the line from the document directly leaves its row widget in place until the
    // reload.
    if (lineGone)
        doc.subItems.removeAt(150);
    else
        pageButtonBelow->setFocus();
    list->reloadData(true);
    // After the reload row 0 is current and in view, and the keyboard is on the list or stays on
    // the page button.
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(rowInView(list, 0));
    QCOMPARE(focusedPlace(list), lineGone ? QStringLiteral("list") : QStringLiteral("导出srt字幕"));
    checkRowsMatchDocument();
}

void TestSrtListEditor::returnOnARefusedTimeStaysInTheField_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("start time") << "lineEdit";
    QTest::newRow("end time") << "lineEdit_2";
}

void TestSrtListEditor::returnOnARefusedTimeStaysInTheField()
{
    QFETCH(QString, fieldName);
    QVERIFY(open(numberedDocument(240), true, Host::BetweenPageButtons));
    // The helper types a refused time, presses Return and checks that the keyboard stays in the
    // field.
    TranslationPageSteps::returnOnARefusedTime(list, doc.subItems, qPrintable(fieldName));
}

// The moc output is included after the class because TestSrtListEditor is declared with Q_OBJECT
// in this source file, not in a header.
QUILLCAST_TEST_MAIN(TestSrtListEditor)
#include "tst_srtlisteditor.moc"
