#include "TranslationPageSteps.h"

#include "My_video_subItem.h"
#include "SRTCustomItem.h"
#include "ui_SRTCustomItem.h"
#include "SRTQListWidget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace TranslationPageSteps {

namespace {

QWidget* clickTarget(QWidget* field)
{
    auto* scrollArea = qobject_cast<QAbstractScrollArea*>(field);
    return scrollArea ? scrollArea->viewport() : field;
}

} // namespace

void clickInto(QWidget* field)
{
    QWidget* target = clickTarget(field);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void clickThroughWindow(QWidget* control, const std::function<void()>& whilePressed)
{
    QWidget* target = clickTarget(control);
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    if (whilePressed)
        whilePressed();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

int clickAButtonOfTheCutRow(SRTQListWidget* list, const char* button)
{
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(150);
    QCoreApplication::processEvents();
    // Every row has its controls at the same places: measured on row 150.
    SRTCustomItem* measured = list->customItemAt(150);
    auto* sameButton = measured->findChild<QWidget*>(QLatin1String(button));
    const int shown = sameButton->mapTo(measured, QPoint(0, sameButton->height())).y() + 2;
    const int rowHeight = list->visualItemRect(list->item(150)).height();
    QWidget* viewport = list->viewport();
    const int wanted = qMax(1, viewport->height() / rowHeight) * rowHeight + shown;
    QWidget* window = list->window();
    window->resize(window->width(), window->height() + wanted - viewport->height());
    QCoreApplication::processEvents();

    const QModelIndex cut = list->indexAt(QPoint(1, viewport->height() - 1));
    if (!cut.isValid() || list->visualRect(cut).bottom() < viewport->height())
        return -1;
    auto* pressed = list->customItemAt(cut.row())->findChild<QWidget*>(QLatin1String(button));
    if (!middleInView(list, pressed))
        return -1;
    const int scrolledTo = bar->value();
    clickThroughWindow(pressed, [&] {
        QCOMPARE(bar->value(), scrolledTo);
        QCOMPARE(list->currentRow(), cut.row());
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::currentTestFailed() ? -1 : cut.row();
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
    for (int i = 0; i < lines.size(); ++i) {
        if (i != 151 && i != 171)
            QCOMPARE(lines.at(i).startMs, before.at(i).startMs);
    }
}

bool middleInView(SRTQListWidget* list, const QWidget* widget)
{
    const QPoint middle = widget->mapTo(list->viewport(), widget->rect().center());
    return list->viewport()->rect().contains(middle);
}

void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses)
{
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
}

int typeStartTimeAndReturn(SRTQListWidget* list, int line, const QString& time)
{
    QScrollBar* bar = list->verticalScrollBar();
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
    return QString("自动监测 -> 英语\n原文字数统计: %1\n预估消耗积分: %2").arg(count).arg(count / 100);
}

int countOfSent(const QJsonObject& sourceText)
{
    int count = 0;
    for (auto it = sourceText.begin(); it != sourceText.end(); ++it)
        count += int(it.value().toString().size()) + int(QString("<a id=%1></a>").arg(it.key()).size());
    return count;
}

} // namespace TranslationPageSteps
