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

void ModalDriver::answer(Answer action)
{
    m_answers.append(std::move(action));
}

void ModalDriver::clickButton(const QString& buttonText)
{
    answer([buttonText](QWidget* w) {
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
    answer([](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            for (QAbstractButton* b : box->buttons()) {
                const auto role = box->buttonRole(b);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    b->click();
                    return;
                }
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->accept();
    });
}

void ModalDriver::reject()
{
    answer([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
}

void ModalDriver::chooseFile(const QString& path, std::function<void()> onAccepted)
{
    answer([path, onAccepted](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, "expected a file dialog");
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
        rejectUnexpected(modal);
        return;
    }
    Answer action = m_answers.takeFirst();
    action(modal);
}

void ModalDriver::rejectUnexpected(QWidget* modal)
{
    QString what;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        what = QStringLiteral("box \"%1\": \"%2\"").arg(box->windowTitle(), box->text());
    else
        what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
    // Closed as the user's "no" would close it, so that the code under test goes on and the
    // case ends with this failure instead of waiting on the widget.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    QTest::qFail(qPrintable(QStringLiteral("unexpected modal ") + what), __FILE__, __LINE__);
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        m_handled.removeIf([watched](const QPointer<QWidget>& w) { return w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}
