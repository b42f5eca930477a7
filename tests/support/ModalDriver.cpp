/*
 * A 10 ms QTimer polls for the active modal widget and treats each newly visible one once: a
 * message box is recorded in `seen`, then the widget is matched against the head of the answer
 * queue. No queued answer, or an answer of the wrong kind, closes the widget and fails the case at
 * the answer's (or the driver's) source line; otherwise the answer's action runs on it. Answered
 * widgets stay in m_handled until they hide or are destroyed. One still active StallMs after the
 * last new widget triggers endStall, and from then on every later widget is closed unanswered.
 */
#include "ModalDriver.h"

#include "TextFormatCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <utility>

ModalDriver::ModalDriver(QObject* parent, Where where)
    : QObject(parent)
    , m_lastAnswer(where)
{
    m_sinceAnswer.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

namespace {

// Kind::Any matches every widget; Dialog excludes both narrower kinds, so a box never satisfies a
// Dialog answer.
bool isOfKind(QWidget* modal, ModalDriver::Kind kind)
{
    switch (kind) {
    case ModalDriver::Kind::Box:
        return qobject_cast<QMessageBox*>(modal);
    case ModalDriver::Kind::FileDialog:
        return qobject_cast<QFileDialog*>(modal);
    case ModalDriver::Kind::Dialog:
        return qobject_cast<QDialog*>(modal) && !qobject_cast<QMessageBox*>(modal) && !qobject_cast<QFileDialog*>(modal);
    case ModalDriver::Kind::Any:
        break;
    }
    return true;
}

QString nameOf(ModalDriver::Kind kind)
{
    switch (kind) {
    case ModalDriver::Kind::Box:
        return QStringLiteral("a message box");
    case ModalDriver::Kind::FileDialog:
        return QStringLiteral("a file dialog");
    case ModalDriver::Kind::Dialog:
        return QStringLiteral("a dialog (neither a message box nor a file dialog)");
    case ModalDriver::Kind::Any:
        break;
    }
    return QStringLiteral("any modal widget");
}

// Used only in failure messages: a box shows its title and text, any other widget its class name
// and title.
QString describe(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return QStringLiteral("box \"%1\": \"%2\"").arg(box->windowTitle(), box->text());
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
}

} // namespace

void ModalDriver::answer(Kind kind, Answer action, Where where)
{
    m_answers.append({ kind, std::move(action), where });
}

void ModalDriver::clickButton(const QString& buttonText, Where where)
{
    // QVERIFY2 and QFAIL return only from this lambda; poll then sees the case newly failed and
    // closes the box.
    answer(Kind::Box, [buttonText](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, "expected a message box");
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        }
        QFAIL(qPrintable("no button " + buttonText + " in box: " + box->text()));
    }, where);
}

void ModalDriver::accept(Where where)
{
    answer(Kind::Box, [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Takes the first AcceptRole or YesRole button in buttons() order. If none exists,
        // accept() closes the box with no button clicked.
        for (QAbstractButton* b : box->buttons()) {
            const auto role = box->buttonRole(b);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                b->click();
                return;
            }
        }
        box->accept();
    }, where);
}

void ModalDriver::reject(Where where)
{
    // Escape lets the box pick its own escape button, as a user would.
    answer(Kind::Box, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, where);
}

void ModalDriver::chooseFile(const QString& path, std::function<void()> onAccepted, Where where)
{
    answer(Kind::FileDialog, [path, onAccepted](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // Connected before accepting, so it runs on the accepted signal, ahead of the code under
        // test reading the chosen name.
        if (onAccepted)
            QObject::connect(dialog, &QDialog::accepted, onAccepted);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->setText(path);
        // Queued, so accept runs after poll returns, once the typed name is in the field.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }, where);
}

bool ModalDriver::waitAllAnswered(int timeoutMs)
{
    // qWaitFor keeps processing events, so the poll timer keeps answering while this waits.
    return QTest::qWaitFor([this] { return m_answers.isEmpty(); }, timeoutMs);
}

int ModalDriver::discard(ModalDriver*& driver)
{
    // The count is read before deleting; a null driver counts as zero.
    const int unused = driver ? driver->pending() : 0;
    delete std::exchange(driver, nullptr);
    return unused;
}

QStringList ModalDriver::seenTexts() const
{
    QStringList texts;
    for (const SeenBox& box : seen)
        texts << box.text;
    return texts;
}

void ModalDriver::poll()
{
    // Forget widgets that have closed: a dialog held by value comes back later.
    for (qsizetype i = m_handled.size() - 1; i >= 0; --i) {
        if (m_handled[i].isNull() || !m_handled[i]->isVisible())
            m_handled.removeAt(i);
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A widget already answered is never answered again; it only counts toward a stall.
    if (m_handled.contains(modal)) {
        if (m_sinceAnswer.hasExpired(StallMs))
            endStall(modal);
        return;
    }
    m_handled.append(modal);
    m_sinceAnswer.restart();
    // A dialog held by value may be shown again before the next poll: forget it as it hides.
    modal->installEventFilter(this);
    // Answers are queued before the step that shows their widget, so an empty queue here
    // means nobody expected this one.
    const bool expected = !m_answers.isEmpty();
    // Recorded before the stall and expectation checks, so a refused box still appears in `seen`.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        s.hasParent = box->parentWidget() != nullptr;
        s.richText = quillcast_test::drawsAsRichText(box->textFormat(), box->text());
        for (QAbstractButton* b : box->buttons())
            s.buttons << b->text();
        seen.append(s);
    }
    if (m_stalled) {
        closeAsNo(modal);
        return;
    }
    if (!expected) {
        refuse(modal, QStringLiteral("unexpected modal ") + describe(modal), m_lastAnswer);
        return;
    }
    const Queued next = m_answers.takeFirst();
    // Updated even when the kind does not match, so a later stall points at the answer that was
    // used.
    m_lastAnswer = next.where;
    if (!isOfKind(modal, next.kind)) {
        refuse(modal, QStringLiteral("modal %1 came where the next answer is for %2").arg(describe(modal), nameOf(next.kind)),
               next.where);
        return;
    }
    // Compared with the state before the action, so only a failure caused by this answer closes
    // the widget.
    const bool failedBefore = QTest::currentTestFailed();
    const QPointer<QWidget> answered = modal;
    next.action(modal);
    // An answer that failed the case (a button that is not there) may leave its widget open;
    // the failure says why already.
    if (!failedBefore && QTest::currentTestFailed() && answered && answered->isVisible())
        closeAsNo(answered);
}

void ModalDriver::endStall(QWidget* modal)
{
    m_stalled = true;
    QTest::qFail(qPrintable(QStringLiteral("%1 still open %2 s after the last answer")
                                .arg(describe(modal))
                                .arg(StallMs / 1000)),
                 m_lastAnswer.file, m_lastAnswer.line);
    // From the top down: each one closed gives the one beneath back its modal loop.
    for (QWidget* open = QApplication::activeModalWidget(); open && open->isVisible() && m_handled.contains(open);) {
        closeAsNo(open);
        QWidget* beneath = QApplication::activeModalWidget();
        if (beneath == open)
            break; // it would not close
        open = beneath;
    }
}

void ModalDriver::closeAsNo(QWidget* modal)
{
    // QMessageBox is a QDialog too, so boxes are rejected as well, and exec() returns Rejected.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void ModalDriver::refuse(QWidget* modal, const QString& why, Where where)
{
    closeAsNo(modal);
    QTest::qFail(qPrintable(why), where.file, where.line);
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        // Dropped on hide, so a dialog held by value and shown again counts as new and takes the
        // next answer.
        m_handled.removeIf([watched](const QPointer<QWidget>& w) { return w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}
