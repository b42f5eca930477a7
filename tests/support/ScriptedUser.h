#pragma once

#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

// Plays a user through whatever chain of boxes and dialogs one step of a test opens, however
// many come: every message box is answered with its Ok (or first accept) button, every other
// modal dialog as `onDialog` says. What showed is logged in order, with what was open then.
//
// For flows whose count of boxes and dialogs is the point: a ModalDriver fails at the first
// widget it did not expect and closes it, which changes the flow; this one lets the flow run
// to its end, so a failing check shows the whole of what the user met (each box twice, two
// log-in dialogs, …).
//
//     ScriptedUser user;
//     user.onDialog = [&](QDialog* d) { ... fill it, press a button soon ... };
//     user.onBox = [&](QMessageBox* b) { ... look at it, arrange the next step ... };
//     UserModule::instance()->toUserVC();
//     QCOMPARE(user.log().join(" | "), ...);
class ScriptedUser
{
public:
    struct Seen
    {
        QString what;           // a box's text, or a dialog's class name
        QString parentClass;    // class of the widget's parent, empty without one
        bool parentOpen = false; // the parent was shown
        int openDialogs = 0;    // log-in and sign-up dialogs shown at the time, itself not counted
    };

    // A flow left stuck on a widget fails at the line that made the user (see ModalDriver).
    explicit ScriptedUser(int answers = 40, ModalDriver::Where where = ModalDriver::Where())
        : m_driver(nullptr, where)
    {
        for (int i = 0; i < answers; ++i)
            m_driver.answer([this](QWidget* w) { handle(w); }, where);
    }

    std::function<void(QDialog*)> onDialog;
    std::function<void(QMessageBox*)> onBox;

    QList<Seen> seen;
    QStringList log() const
    {
        QStringList texts;
        for (const Seen& s : seen)
            texts << s.what;
        return texts;
    }
    int count(const QString& what) const { return int(log().count(what)); }
    // Answers not used yet; once none is left, the next widget fails the case (ModalDriver).
    int answersLeft() const { return m_driver.pending(); }

    // Log-in and sign-up dialogs shown now.
    static QList<QDialog*> openAccountDialogs()
    {
        QList<QDialog*> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const QByteArray name = w->metaObject()->className();
            if ((name == "LoginWindow" || name == "RegisterWndow") && w->isVisible())
                open << static_cast<QDialog*>(w);
        }
        return open;
    }
    // The one dialog of class `className` shown now, or null.
    static QDialog* openDialog(const char* className)
    {
        QDialog* found = nullptr;
        for (QDialog* d : openAccountDialogs()) {
            if (d->metaObject()->className() == QByteArray(className)) {
                if (found)
                    return nullptr;
                found = d;
            }
        }
        return found;
    }

    // The user's step once the code has been mailed: types `code` into the open sign-up
    // dialog, ticks the agreement and presses "注册" once the box being answered has gone.
    // False when no one sign-up dialog is open.
    static bool registerWithCode(const QString& code)
    {
        QDialog* signUp = openDialog("RegisterWndow");
        if (!signUp)
            return false;
        signUp->findChild<QLineEdit*>(QStringLiteral("emailCode_lineEdit"))->setText(code);
        signUp->findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(true);
        QTimer::singleShot(0, signUp->findChild<QPushButton*>(QStringLiteral("register_pushButton")), &QPushButton::click);
        return true;
    }

private:
    void handle(QWidget* w)
    {
        Seen s;
        QWidget* parent = w->parentWidget();
        s.parentClass = parent ? QString::fromLatin1(parent->metaObject()->className()) : QString();
        s.parentOpen = parent && parent->isVisible();
        s.openDialogs = int(openAccountDialogs().size()) - int(openAccountDialogs().contains(qobject_cast<QDialog*>(w)));
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.what = box->text();
            seen << s;
            const QPointer<QMessageBox> alive = box;
            if (onBox)
                onBox(box);
            if (!alive || !alive->isVisible())
                return;
            if (QAbstractButton* ok = alive->button(QMessageBox::Ok)) {
                ok->click();
                return;
            }
            for (QAbstractButton* b : alive->buttons()) {
                if (alive->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    return;
                }
            }
            alive->accept();
            return;
        }
        s.what = QString::fromLatin1(w->metaObject()->className());
        seen << s;
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && onDialog)
            onDialog(dialog);
        else if (dialog)
            dialog->reject();
    }

    ModalDriver m_driver;
};
