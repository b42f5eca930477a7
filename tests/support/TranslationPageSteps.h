#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QWidget;
class LocalApiServer;
class ModalDriver;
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
// A press and a release of the left button through the window, as a real mouse's.
void pressThroughWindow(QWidget* control);
void releaseThroughWindow(QWidget* control);
// Scrolled to line 150, the list's window is made so high that the view's bottom edge cuts
// the row below the last whole one: just below its `control`, or through the control's
// middle. Returns the cut row, -1 when it could not be cut so.
int cutTheRowBelow(SRTQListWidget* list, const char* control, bool throughTheControl);
// The user clicks `button` of the cut row (cutTheRowBelow) through the window. Checks that
// the view stands still and the row is current while the button is down; returns the cut row,
// -1 when it could not be cut so.
int clickAButtonOfTheCutRow(SRTQListWidget* list, const char* button);
// The user clicks into `field` of a row that the view's bottom edge cuts through that field
// (through the window), presses `heldKey` (none for Qt::Key_unknown) while the button is down,
// then types: a time and Return in a time field, End and "xyz" in a text. Checks that the view
// stands still while the button is down, and that afterwards the field with the keyboard is
// wholly in view and what was typed went into its line.
void clickIntoTheCutRowAndType(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field,
    Qt::Key heldKey = Qt::Key_unknown);
// The user presses into line 150's start time and a box that opens on the press takes the
// release; then presses Down 20 times. Checks that line 170's start time is current and in view.
// The box is answered by `driver`, or by a driver of its own.
void releaseTakenByABoxThenDown(SRTQListWidget* list, ModalDriver* driver = nullptr);
// The user adds a line after `line` with its add button: a click through the window, or
// Space with the keyboard on it. Checks that the new line is highlighted and has the keyboard
// in its text, in view, that what is typed next fills it, and that Down stays in it.
void addALineAndType(SRTQListWidget* list, const QList<My_video_subItem>& lines, int line, bool bySpace);
// With the keyboard on `button` of `line`, the user presses `key` `presses` times. Checks that
// the keyboard is on the same button of `expectedLine` (its text where that button is off),
// which is highlighted and in view.
void arrowsOnAButton(SRTQListWidget* list, int line, const char* button, Qt::Key key, int presses, int expectedLine);
// The user is typing in line 150's `field` when `rebuild` rebuilds the rows: the keyboard is
// still in that field, at the same place, the line highlighted and the view unmoved; typing
// goes on where it left off (a time finished after the rebuild is stored).
void typeWhileTheRowsAreRebuilt(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field,
    const std::function<void()>& rebuild);
// On a translation page: the user asks for a translation and, while its reply is held back,
// types in line 150's `field`; the reply comes (the page rebuilds its rows) and the user goes on
// typing after its notice (typeWhileTheRowsAreRebuilt).
void typeThroughATranslationReply(QWidget* page, ModalDriver& driver, LocalApiServer& server,
    const QList<My_video_subItem>& lines, const char* field);
// The user types a time that is no time into line 150's `field` and presses Return: the
// keyboard stays there; the time typed over it then, and Return, are stored, and the keys go on
// to the line's text, which is unchanged.
void returnOnARefusedTime(SRTQListWidget* list, const QList<My_video_subItem>& lines, const char* field);
// The routes above by name, for a page's table of them: "cut text", "cut end time", "Down
// while pressed", "box takes the release", "add by a click", "add by Space", "Down on seek",
// "Up on delete", "refused end time".
void followRoute(SRTQListWidget* list, const QList<My_video_subItem>& lines, const QString& route,
    ModalDriver* driver);
// True when the whole of `widget` is inside the list's view.
bool wholeInView(SRTQListWidget* list, const QWidget* widget);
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
