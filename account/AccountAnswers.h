#pragma once

#include "UserModule.h"

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// A log-in, mailed-code or sign-up request that the user sent is answered once: by the dialog
// that sent it while that dialog is open, otherwise by a box over the window in use. This is
// the one place that knows that window, runs such boxes, and answers the requests of a dialog
// that was destroyed (dialogs opened for one use) before their results came.
class AccountAnswers : public QObject
{
    Q_OBJECT
public:
    // Tells the user one result: whether it succeeded, and the server's text when not.
    using Answer = std::function<void(bool success, const QString& message)>;

    // The window the user is in: the modal dialog or box on top, else the active window;
    // null when no window of the program is active.
    static QWidget* windowInUse();
    // Runs a box with Ok over `parent` (null: a box of its own) until the user closes it.
    // Its text shows as written: a server's markup must not become links or images.
    static void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent);
    // The result of `request` (0: none), whose dialog is going, is answered by `answer` when it comes.
    static void adopt(UserModule::AccountRequestId request, const Answer& answer);

private:
    explicit AccountAnswers(UserModule* module);
    void answerAdopted(bool success, const QString& message);

    UserModule* m_userModule;
    QHash<UserModule::AccountRequestId, Answer> m_adopted;
};
