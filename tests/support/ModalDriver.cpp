#include "ModalDriver.h"

#include "TextFormatCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <utility>

ModalDriver::ModalDriver(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

namespace {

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

QString describe(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return QStringLiteral("box \"%1\": \"%2\"").arg(box->windowTitle(), box->text());
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
}

} // namespace

void ModalDriver::answer(Kind kind, Answer action)
{
    m_answers.append({ kind, std::move(action) });
}

void ModalDriver::clickButton(const QString& buttonText)
{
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
    });
}

void ModalDriver::accept()
{
    answer(Kind::Box, [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        for (QAbstractButton* b : box->buttons()) {
            const auto role = box->buttonRole(b);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                b->click();
                return;
            }
        }
        box->accept();
    });
}

void ModalDriver::reject()
{
    answer(Kind::Box, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
}

void ModalDriver::chooseFile(const QString& path, std::function<void()> onAccepted)
{
    answer(Kind::FileDialog, [path, onAccepted](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (onAccepted)
            QObject::connect(dialog, &QDialog::accepted, onAccepted);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

bool ModalDriver::waitAllAnswered(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_answers.isEmpty(); }, timeoutMs);
}

int ModalDriver::discard(ModalDriver*& driver)
{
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
    for (const auto& handled : m_handled) {
        if (handled == modal)
            return;
    }
    m_handled.append(modal);
    // A dialog held by value may be shown again before the next poll: forget it as it hides.
    modal->installEventFilter(this);
    // Answers are queued before the step that shows their widget, so an empty queue here
    // means nobody expected this one.
    const bool expected = !m_answers.isEmpty();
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
    if (!expected) {
        refuse(modal, QStringLiteral("unexpected modal ") + describe(modal));
        return;
    }
    const Queued next = m_answers.takeFirst();
    if (!isOfKind(modal, next.kind)) {
        refuse(modal, QStringLiteral("modal %1 came where the next answer is for %2").arg(describe(modal), nameOf(next.kind)));
        return;
    }
    const bool failedBefore = QTest::currentTestFailed();
    const QPointer<QWidget> answered = modal;
    next.action(modal);
    // An answer that failed the case (a button that is not there) may leave its widget open;
    // the failure says why already.
    if (!failedBefore && QTest::currentTestFailed() && answered && answered->isVisible())
        closeAsNo(answered);
}

void ModalDriver::closeAsNo(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void ModalDriver::refuse(QWidget* modal, const QString& why)
{
    closeAsNo(modal);
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        m_handled.removeIf([watched](const QPointer<QWidget>& w) { return w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}
