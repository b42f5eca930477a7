#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;
class SRTQListWidget;

// What the tests of both translation pages (SRT and draft) do on a page's subtitle list and
// read off its estimate, as a user would.
namespace TranslationPageSteps {

// A press and release of the left button in the middle of a row's field, as a user clicks
// into it (a text edit takes its clicks on its viewport).
void clickInto(QWidget* field);
// The list scrolled to `line`, the user clicks into its start time, types `time` over it and
// presses Return. Returns the scroll bar's value after scrolling, for the view's checks.
int typeStartTimeAndReturn(SRTQListWidget* list, int line, const QString& time);
// The estimate of a document from "auto" to "en" that counts `count` characters.
QString estimate(int count);
// What the service counts of a request's texts: each text with its line marker.
int countOfSent(const QJsonObject& sourceText);

} // namespace TranslationPageSteps
