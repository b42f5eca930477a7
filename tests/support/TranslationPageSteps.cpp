#include "TranslationPageSteps.h"

#include "LocalApiServer.h"
#include "ModalDriver.h"
#include "My_video_subItem.h"
#include "ReplyGate.h"
#include "SRTCustomItem.h"
#include "ui_SRTCustomItem.h"
#include "SRTQListWidget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace TranslationPageSteps {

namespace {

QWidget* clickTarget(QWidget* field)
{
    // qobject_cast is null for a widget that is no scroll area, such as a QLineEdit, which is then
    // clicked itself.
    auto* scrollArea = qobject_cast<QAbstractScrollArea*>(field);
    return scrollArea ? scrollArea->viewport() : field;
}

} // namespace

void clickInto(QWidget* field)
{
    QWidget* target = clickTarget(field);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void pressThroughWindow(QWidget* control)
{
    QWidget* target = clickTarget(control);
    QWidget* window = target->window();
    // Sent to the window handle with a point in window coordinates, so Qt chooses the receiver by
    // position as for a real pointer, not by `target`.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
}

void releaseThroughWindow(QWidget* control)
{
    QWidget* target = clickTarget(control);
    QWidget* window = target->window();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
}

void clickThroughWindow(QWidget* control, const std::function<void()>& whilePressed)
{
    // Released where it was pressed, wherever the control has moved since.
    QWidget* target = clickTarget(control);
    QWidget* window = target->window();
    // A QCOMPARE that fails inside `whilePressed` only returns from that callback, so the release
    // below is still sent and no button is left down.
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    if (whilePressed)
        whilePressed();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

int cutTheRowBelow(SRTQListWidget* list, const char* control, bool throughTheControl)
{
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(150);
    QCoreApplication::processEvents();
    // Every row has its controls at the same places: measured on row 150.
    SRTCustomItem* measured = list->customItemAt(150);
    auto* same = measured->findChild<QWidget*>(QLatin1String(control));
    // `shown` is how much of a row, from its top, must stay visible: to the control's bottom plus
    // 2 px, or to 4 px below its middle plus 2. For a control at y=10 with height 20 that gives 32
    // px, or 26 px.
    const int shown = same->mapTo(measured, QPoint(0, throughTheControl ? same->height() / 2 + 4 : same->height())).y() + 2;
    const int rowHeight = list->visualItemRect(list->item(150)).height();
    QWidget* viewport = list->viewport();
    // A whole number of rows (at least one) plus `shown`. For example, a 500 px viewport with 40
    // px rows keeps 12 rows (480 px) and, with `shown` at 32, becomes 512 px.
    const int wanted = qMax(1, viewport->height() / rowHeight) * rowHeight + shown;
    QWidget* window = list->window();
    // The window grows by the change the viewport needs, on the premise that the viewport follows
    // the window's height one for one.
    window->resize(window->width(), window->height() + wanted - viewport->height());
    QCoreApplication::processEvents();

    const QModelIndex cut = list->indexAt(QPoint(1, viewport->height() - 1));
    // The row under the viewport's last pixel line must reach past the bottom edge; otherwise no
    // row is cut.
    if (!cut.isValid() || list->visualRect(cut).bottom() < viewport->height())
        return -1;
    auto* cutControl = list->customItemAt(cut.row())->findChild<QWidget*>(QLatin1String(control));
    // The layout may not give exactly the wanted height, so the cut is checked again: the
    // control's middle must be visible and, when cutting through it, not the whole control.
    if (!middleInView(list, clickTarget(cutControl)) || (throughTheControl && wholeInView(list, cutControl)))
        return -1;
    return cut.row();
}

int clickAButtonOfTheCutRow(SRTQListWidget* list, const char* button)
{
    const int cut = cutTheRowBelow(list, button, false);
    if (cut < 0)
        return -1;
    QScrollBar* bar = list->verticalScrollBar();
    const int scrolledTo = bar->value();
    // The checks run while the button is down: the press alone must neither scroll the list nor
    // leave another row current.
    clickThroughWindow(list->customItemAt(cut)->findChild<QWidget*>(QLatin1String(button)), [&] {
        QCOMPARE(bar->value(), scrolledTo);
        QCOMPARE(list->currentRow(), cut);
    });
    // Runs any deletions the click scheduled with deleteLater, so removed widgets are gone before
    // the caller looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A failure inside the lambda only left the lambda, so it is read here and turned into -1.
    return QTest::currentTestFailed() ? -1 : cut;
}

void clickIntoTheCutRowAndType(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field,
    Qt::Key heldKey)
{
    const int cut = cutTheRowBelow(list, field, true);
    QVERIFY(cut > 150);
    // The line that should end up current: a held Down moves one line on, a held Up one line back,
    // no key leaves the cut row.
    const int line = heldKey == Qt::Key_Down ? cut + 1 : heldKey == Qt::Key_Up ? cut - 1 : cut;
    const My_video_subItem before = lines.at(line);
    QScrollBar* bar = list->verticalScrollBar();
    const int scrolledTo = bar->value();
    clickThroughWindow(list->customItemAt(cut)->findChild<QWidget*>(QLatin1String(field)), [&] {
        // The key goes to whatever the press focused.
        if (heldKey != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), heldKey);
        QCOMPARE(bar->value(), scrolledTo);
        QCOMPARE(list->currentRow(), line);
    });
    QCoreApplication::processEvents();
    // Looked up on `line`, which after a held arrow is a different row from the one clicked.
    QWidget* typedInto = list->customItemAt(line)->findChild<QWidget*>(QLatin1String(field));
    QCOMPARE(QApplication::focusWidget(), typedInto);
    QCOMPARE(list->currentRow(), line);
    QVERIFY(wholeInView(list, typedInto));

    if (auto* time = qobject_cast<QLineEdit*>(typedInto)) {
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, "00:00:01,000");
        QTest::keyClick(time, Qt::Key_Return);
        // A field named "lineEdit" stores into startMs and any other into endMs; 00:00:01,000 is
        // 1000 ms.
        QCOMPARE(time->objectName() == "lineEdit" ? lines.at(line).startMs : lines.at(line).endMs, 1000);
    } else {
        QTest::keyClick(typedInto, Qt::Key_End);
        QTest::keyClicks(typedInto, "xyz");
        const My_video_subItem& typed = lines.at(line);
        // "textEdit" holds the original, stored whole in rawText. Any other QTextEdit shows a
        // translation, which is matched against all of the line's translations because its
        // language key is not known here.
        if (typedInto->objectName() == "textEdit") {
            QCOMPARE(typed.rawText, before.rawText + "xyz");
        } else {
            const QString shown = qobject_cast<QTextEdit*>(typedInto)->toPlainText();
            QVERIFY(shown.endsWith("xyz"));
            QVERIFY(typed.translations.values().contains(shown));
        }
        QCOMPARE(QApplication::focusWidget(), typedInto);
    }
    QCOMPARE(list->currentRow(), line);
    QVERIFY(wholeInView(list, QApplication::focusWidget()));
}

void releaseTakenByABoxThenDown(SRTQListWidget* list, ModalDriver* driver)
{
    list->verticalScrollBar()->setValue(148);
    QCoreApplication::processEvents();
    QWidget* start = list->customItemAt(150)->ui->lineEdit;
    pressThroughWindow(start);
    QCOMPARE(QApplication::focusWidget(), start);
    {
        // The host's driver answers modal boxes where it has one.
        std::unique_ptr<ModalDriver> ownDriver = driver ? nullptr : std::make_unique<ModalDriver>();
        (driver ? driver : ownDriver.get())->answer(ModalDriver::Kind::Box, [](QWidget* box) {
            // The release goes to the box's window, which opened on the press, so the start field
            // never sees it.
            QTest::mouseRelease(box->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            // accept() makes box.exec() below return.
            static_cast<QMessageBox*>(box)->accept();
        });
        QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("opened on the press"),
            QMessageBox::Ok, list->window());
        // Blocks in a nested event loop until the handler accepts; a driver made here is destroyed
        // at the closing brace.
        box.exec();
    }
    // The window the box was over is active again, as a window system makes it.
    list->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list->window()));
    QCOMPARE(QApplication::focusWidget(), start);
    // Each press moves one row, so 20 presses from 150 must reach 170.
    pressKeys(Qt::Key_Down, Qt::NoModifier, 20);
    QCOMPARE(list->currentRow(), 170);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(170)->ui->lineEdit);
    QVERIFY(wholeInView(list, QApplication::focusWidget()));
}

void addALineAndType(SRTQListWidget* list, const QList<My_video_subItem>& lines, int line, bool bySpace)
{
    // Read through the caller's reference, so the size seen afterwards includes the inserted line.
    const qsizetype before = lines.size();
    list->scrollToItem(list->item(line));
    QCoreApplication::processEvents();
    QPushButton* add = list->customItemAt(line)->ui->addpushButton;
    if (bySpace) {
        add->setFocus(Qt::OtherFocusReason);
        // Space on a focused QPushButton clicks it when the key is released.
        QTest::keyClick(add, Qt::Key_Space);
    } else {
        clickThroughWindow(add);
    }
    QCoreApplication::processEvents();
    QCOMPARE(lines.size(), before + 1);
    SRTCustomItem* added = list->customItemAt(line + 1);
    QCOMPARE(list->currentRow(), line + 1);
    QCOMPARE(QApplication::focusWidget(), added->ui->textEdit);
    QVERIFY(wholeInView(list, added->ui->textEdit));

    QTest::keyClicks(added->ui->textEdit, "a new line");
    QTest::keyClick(added->ui->textEdit, Qt::Key_Down);
    QCOMPARE(lines.at(line + 1).rawText, QStringLiteral("a new line"));
    QCOMPARE(list->currentRow(), line + 1);
    QCOMPARE(QApplication::focusWidget(), added->ui->textEdit);
}

void arrowsOnAButton(SRTQListWidget* list, int line, const char* button, Qt::Key key, int presses, int expectedLine)
{
    list->scrollToItem(list->item(line));
    QCoreApplication::processEvents();
    clickInto(list->customItemAt(line)->ui->textEdit);
    auto* pressed = list->customItemAt(line)->findChild<QWidget*>(QLatin1String(button));
    // Reached from the line's own text, as the keyboard would (a disabled button takes no focus).
    pressed->setFocus(Qt::OtherFocusReason);
    // When the button refused focus, the keyboard is still in the text clicked into, and that
    // field's name is what the reached row must have focused.
    if (QApplication::focusWidget() != pressed)
        pressed = list->customItemAt(line)->ui->textEdit;
    pressKeys(key, Qt::NoModifier, presses);
    QCOMPARE(list->currentRow(), expectedLine);
    SRTCustomItem* reached = list->customItemAt(expectedLine);
    // Compared by object name, since the reached row has its own widget of that name.
    QCOMPARE(QApplication::focusWidget(), reached->findChild<QWidget*>(pressed->objectName()));
    QVERIFY(wholeInView(list, QApplication::focusWidget()));
}

void typeWhileTheRowsAreRebuilt(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field,
    const std::function<void()>& rebuild)
{
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(148);
    QCoreApplication::processEvents();
    const QString lineId = lines.at(150).uuid;
    auto* typedInto = list->customItemAt(150)->findChild<QWidget*>(QLatin1String(field));
    clickInto(typedInto);
    auto* time = qobject_cast<QLineEdit*>(typedInto);
    // A time is left half typed ("00:08:0") so that its Return comes only after the rebuild. A
    // text gets "ab" two characters before its end, so the cursor is not simply at the end.
    if (time) {
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, "00:08:0");
    } else {
        QTest::keyClick(typedInto, Qt::Key_End);
        QTest::keyClick(typedInto, Qt::Key_Left);
        QTest::keyClick(typedInto, Qt::Key_Left);
        QTest::keyClicks(typedInto, "ab");
    }
    const auto* text = qobject_cast<QTextEdit*>(typedInto);
    const QString typedBefore = text ? text->toPlainText() : QString();
    // For example, "hello" with End, Left, Left and "ab" gives "helablo" with the cursor at 5,
    // where "cd" must go after the rebuild.
    const int typedAt = text ? text->textCursor().position() : 0;
    const int scrolledTo = bar->value();

    rebuild();
    // A failure inside `rebuild` only returned from that lambda; stopping here keeps the checks
    // below from piling up on it.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(lines.at(150).uuid, lineId);
    // QPointer becomes null if the widget is deleted, so the checks below never touch a deleted
    // widget.
    QPointer<QWidget> focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QString::fromLatin1(field));
    QCOMPARE(focused, list->customItemAt(150)->findChild<QWidget*>(QLatin1String(field)));
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(bar->value(), scrolledTo);

    if (time) {
        QTest::keyClicks(focused, "0,000");
        QTest::keyClick(focused, Qt::Key_Return);
        // "0,000" completes 00:08:00,000, which is 480000 ms; on Return the keyboard moves on to
        // the line's text.
        QCOMPARE(field == QByteArray("lineEdit") ? lines.at(150).startMs : lines.at(150).endMs, 480000);
        QCOMPARE(QApplication::focusWidget(), list->customItemAt(150)->ui->textEdit);
    } else {
        QTest::keyClicks(focused, "cd");
        const QString shown = qobject_cast<QTextEdit*>(focused.data())->toPlainText();
        QCOMPARE(shown, typedBefore.left(typedAt) + "cd" + typedBefore.mid(typedAt));
        if (field == QByteArray("textEdit"))
            QCOMPARE(lines.at(150).rawText, shown);
    }
    QCOMPARE(list->currentRow(), 150);
    QVERIFY(wholeInView(list, QApplication::focusWidget()));
}

void typeThroughATranslationReply(QWidget* page, ModalDriver& driver, LocalApiServer& server,
    const QList<My_video_subItem>& lines, const char* field)
{
    auto* list = page->findChild<SRTQListWidget*>(QStringLiteral("srt_widget"));
    // Made before the click, so the translation request's reply stays held until reply.open()
    // inside the rebuild step.
    ReplyGate reply(server, LocalApiServer::TranslationPath);
    // Queued before the click that opens the box, so the driver answers the box as soon as it
    // appears.
    driver.clickButton(QStringLiteral("去翻译"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("to_WebTranslation_pushButton")), Qt::LeftButton);
    QVERIFY(driver.waitAllAnswered());
    typeWhileTheRowsAreRebuilt(list, lines, field, [&] {
        // Queued before the reply is let through, so the notice it brings is answered as soon as
        // it shows.
        driver.accept(); // "翻译成功…"
        reply.open();
        QVERIFY(driver.waitAllAnswered());
        QVERIFY(!lines.at(151).translations.value(QStringLiteral("en")).isEmpty());
        // The page is active again once its notice has gone, as a window system makes it.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
    });
}

void returnOnARefusedTime(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field)
{
    list->verticalScrollBar()->setValue(148);
    QCoreApplication::processEvents();
    const My_video_subItem before = lines.at(150);
    auto* time = list->customItemAt(150)->findChild<QLineEdit*>(QLatin1String(field));
    // Only "lineEdit" is the start time; any other name is taken as the end time.
    const bool isStart = time->objectName() == "lineEdit";
    clickInto(time);
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    // 25:00:00,000 must be refused: the stored value stays as it was and the keyboard stays in the
    // field.
    QTest::keyClicks(time, "25:00:00,000");
    QTest::keyClick(time, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), time);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(isStart ? lines.at(150).startMs : lines.at(150).endMs, isStart ? before.startMs : before.endMs);

    // Emptied, it holds no time either.
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(time, Qt::Key_Backspace);
    QTest::keyClick(time, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), time);

    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(time, "00:12:07,935");
    QTest::keyClick(time, Qt::Key_Return);
    // 00:12:07,935 is 12*60000 + 7*1000 + 935 = 727935 ms.
    QCOMPARE(isStart ? lines.at(150).startMs : lines.at(150).endMs, 727935);
    QCOMPARE(lines.at(150).rawText, before.rawText);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(150)->ui->textEdit);
    QCOMPARE(list->currentRow(), 150);
}

void typeAfterTabAndDown(SRTQListWidget* list, const QList<My_video_subItem>& lines)
{
    const QList<My_video_subItem> before = lines;
    list->verticalScrollBar()->setValue(148);
    QCoreApplication::processEvents();
    clickInto(list->customItemAt(150)->ui->textEdit);
    QCOMPARE(list->currentRow(), 150);
    QLineEdit* start = list->customItemAt(151)->ui->lineEdit;
    for (int step = 0; step < 8 && QApplication::focusWidget() != start; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), start);
    QCOMPARE(list->currentRow(), 151);
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(start, "00:08:00,000");
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(lines.at(151).startMs, 480000);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(151)->ui->textEdit);
    QCOMPARE(list->currentRow(), 151);

    clickInto(start);
    pressKeys(Qt::Key_Down, Qt::NoModifier, 20);
    QCOMPARE(list->currentRow(), 171);
    start = list->customItemAt(171)->ui->lineEdit;
    QCOMPARE(QApplication::focusWidget(), start);
    QVERIFY(middleInView(list, start));
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(start, "00:00:01,000");
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(lines.at(171).startMs, 1000);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(171)->ui->textEdit);
    // Every other start time must match the copy, so neither time went into another line.
    for (int i = 0; i < lines.size(); ++i) {
        if (i != 151 && i != 171)
            QCOMPARE(lines.at(i).startMs, before.at(i).startMs);
    }
}

void followRoute(SRTQListWidget* list, const QList<My_video_subItem>& lines, const QString& route, ModalDriver* driver)
{
    // Names are matched exactly; an unknown one fails the test and gives its name.
    if (route == "cut text")
        clickIntoTheCutRowAndType(list, lines, "textEdit");
    else if (route == "cut end time")
        clickIntoTheCutRowAndType(list, lines, "lineEdit_2");
    else if (route == "Down while pressed")
        clickIntoTheCutRowAndType(list, lines, "lineEdit", Qt::Key_Down);
    else if (route == "box takes the release")
        releaseTakenByABoxThenDown(list, driver);
    else if (route == "add by a click" || route == "add by Space")
        addALineAndType(list, lines, 150, route == "add by Space");
    else if (route == "Down on seek")
        arrowsOnAButton(list, 150, "seektoolButton", Qt::Key_Down, 1, 151);
    else if (route == "Up on delete")
        arrowsOnAButton(list, 150, "delpushButton", Qt::Key_Up, 1, 149);
    else if (route == "refused end time")
        returnOnARefusedTime(list, lines, "lineEdit_2");
    else
        QFAIL(qPrintable("no route " + route));
}

bool wholeInView(SRTQListWidget* list, const QWidget* widget)
{
    // The widget's rectangle in viewport coordinates; mapTo needs the viewport to be an ancestor
    // of the widget.
    const QRect area(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
    return list->viewport()->rect().contains(area);
}

bool middleInView(SRTQListWidget* list, const QWidget* widget)
{
    const QPoint middle = widget->mapTo(list->viewport(), widget->rect().center());
    return list->viewport()->rect().contains(middle);
}

void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses)
{
    for (int i = 0; i < presses; ++i) {
        // Each press goes to the widget focused at that moment, and events are processed in
        // between, so a row that takes the keyboard is ready for the next press.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
}

int typeStartTimeAndReturn(SRTQListWidget* list, int line, const QString& time)
{
    QScrollBar* bar = list->verticalScrollBar();
    // setValue clamps to the bar's range, so near the end of the list the value returned can be
    // lower than `line`.
    bar->setValue(line);
    QCoreApplication::processEvents();
    const int scrolledTo = bar->value();
    auto* start = list->customItemAt(line)->findChild<QLineEdit*>("lineEdit");
    clickInto(start);
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(start, time);
    QTest::keyClick(start, Qt::Key_Return);
    QCoreApplication::processEvents();
    return scrolledTo;
}

QString estimate(int count)
{
    // The points figure is count / 100 with integer division: 250 characters show 2.
    return QString("自动监测 -> 英语\n原文字数统计: %1\n预估消耗积分: %2").arg(count).arg(count / 100);
}

int countOfSent(const QJsonObject& sourceText)
{
    int count = 0;
    // Each text's length plus that of its "<a id=KEY></a>" marker; key "7" with text "hi" counts 2
    // + 12 = 14.
    for (auto it = sourceText.begin(); it != sourceText.end(); ++it)
        count += int(it.value().toString().size()) + int(QString("<a id=%1></a>").arg(it.key()).size());
    return count;
}

} // namespace TranslationPageSteps
