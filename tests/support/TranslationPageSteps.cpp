#include "TranslationPageSteps.h"

#include "SRTCustomItem.h"
#include "SRTQListWidget.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace TranslationPageSteps {

void clickInto(QWidget* field)
{
    auto* scrollArea = qobject_cast<QAbstractScrollArea*>(field);
    QWidget* target = scrollArea ? scrollArea->viewport() : field;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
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
