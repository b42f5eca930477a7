#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

// Answers modal boxes and dialogs that the code under test runs with exec().
// Answers are queued; each one is used for the next modal widget that appears.
// Every QMessageBox seen is recorded, so tests can check what the user was told.
// A modal widget that appears with no answer queued is one the test did not expect, and one
// of another kind than the next answer is for (a file dialog where a box was expected, or
// the reverse) came out of turn: either is rejected at once and fails the running case with
// what it showed and what was expected (a box is recorded in `seen` all the same), where the
// case would otherwise block on it until the test's time limit ends the whole run. So is a
// widget left open by an answer that failed the case.
//
// A widget still open StallMs after the driver last answered one (a dialog that the code under
// test should have closed, a box whose answer did not close it) fails the case at the source
// line that queued that last answer, and every widget the driver answered that is still open
// is closed, so that the case ends in seconds rather than at the test's time limit.
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    struct SeenBox
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool hasParent = false;
        bool richText = false; // the text is drawn as rich text
    };

    // Where a test queued an answer. Built by a default argument, it holds the file and line of
    // the call (g++ and clang give the call's, also through a default argument of the caller).
    struct Where
    {
        Where(const char* sourceFile = __builtin_FILE(), int sourceLine = __builtin_LINE())
            : file(sourceFile)
            , line(sourceLine)
        {
        }
        const char* file;
        int line;
    };

    // How long a widget that the driver has answered may stay open with nothing else to
    // answer: far above a local server's reply on a loaded machine.
    static constexpr int StallMs = 5000;

    // A failure with no answer used yet names the line that made the driver.
    explicit ModalDriver(QObject* parent = nullptr, Where where = Where());

    // The kind of modal widget an answer is for.
    enum class Kind {
        Box,        // a QMessageBox
        FileDialog, // a QFileDialog
        Dialog,     // any other QDialog
        Any,        // whatever comes
    };

    using Answer = std::function<void(QWidget*)>;
    void answer(Answer action, Where where = Where()) { answer(Kind::Any, std::move(action), where); }
    void answer(Kind kind, Answer action, Where where = Where());
    // Clicks the button whose text equals `buttonText` (a QMessageBox).
    void clickButton(const QString& buttonText, Where where = Where());
    // Clicks the first accept-role (or Ok/Yes) button of a QMessageBox.
    void accept(Where where = Where());
    // Closes a QMessageBox as Escape would.
    void reject(Where where = Where());
    // Types `path` into a QFileDialog's name field and accepts it. `onAccepted` runs once the
    // dialog has taken the name, before the code under test gets it.
    void chooseFile(const QString& path, std::function<void()> onAccepted = {}, Where where = Where());

    // Waits until every queued answer has been used (or the time is up).
    bool waitAllAnswered(int timeoutMs = 10000);
    int pending() const { return m_answers.size(); }
    // Deletes `driver` and nulls it; returns how many of its answers were never used. A test's
    // cleanup checks that number only after the driver is gone: a leftover answer would meet
    // the next case's dialog, and one failing case would hang the rest.
    static int discard(ModalDriver*& driver);

    QList<SeenBox> seen;
    QStringList seenTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Queued
    {
        Kind kind;
        Answer action;
        Where where;
    };

    void poll();
    // Fails the case where its last answer was queued and closes every answered widget still open.
    void endStall(QWidget* modal);
    // Closes `modal` as the user's "no" would, so that the code under test goes on.
    static void closeAsNo(QWidget* modal);
    // Closes `modal` and fails the running case with `why`, at `where`.
    static void refuse(QWidget* modal, const QString& why, Where where);

    QList<Queued> m_answers;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_timer;
    // Since the driver last met a widget it had not answered yet.
    QElapsedTimer m_sinceAnswer;
    // The answer used last (the driver's making before any): where a failure points.
    Where m_lastAnswer;
    // After a stall the case has failed: what opens later is closed unanswered.
    bool m_stalled = false;
};
