#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QWidget;
class My_video_subItem;
class SRTQListWidget;

// What the tests of both translation pages (SRT and draft) do on a page's subtitle list and
// read off its estimate, as a user would.
namespace TranslationPageSteps {

// A press and release of the left button in the middle of a row's field, as a user clicks
// into it (a text edit takes its clicks on its viewport).
void clickInto(QWidget* field);
// The same click delivered through the window, as a real mouse's: the release goes to what is
// under the mouse then, wherever the pressed control has moved. `whilePressed` runs between
// the press and the release.
void clickThroughWindow(QWidget* control, const std::function<void()>& whilePressed = {});
// Scrolled to line 150, the list's window is made so high that the view's bottom edge cuts
// the row below the last whole one just below its `button`; the user clicks that button
// through the window. Checks that the view stands still and the row is current while the
// button is down; returns the cut row, -1 when it could not be cut so.
int clickAButtonOfTheCutRow(SRTQListWidget* list, const char* button);
// From line 150's text the user presses Tab until the keyboard is in line 151's start time,
// types 00:08:00,000 and Return; then Down 20 times, and types 00:00:01,000 and Return there.
// Checks that each time went into the line highlighted then (151, then 171) and nowhere
// else, with the keyboard in view in that line.
void typeAfterTabAndDown(SRTQListWidget* list, const QList<My_video_subItem>& lines);
// True when the middle of `widget` is inside the list's view.
bool middleInView(SRTQListWidget* list, const QWidget* widget);
// The user presses `key` `presses` times in the field that has the keyboard.
void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses);
// The list scrolled to `line`, the user clicks into its start time, types `time` over it and
// presses Return. Returns the scroll bar's value after scrolling, for the view's checks.
int typeStartTimeAndReturn(SRTQListWidget* list, int line, const QString& time);
// The estimate of a document from "auto" to "en" that counts `count` characters.
QString estimate(int count);
// What the service counts of a request's texts: each text with its line marker.
int countOfSent(const QJsonObject& sourceText);

} // namespace TranslationPageSteps
