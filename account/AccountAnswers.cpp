#include "AccountAnswers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

QWidget* AccountAnswers::windowInUse()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void AccountAnswers::showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    // Held on the heap: a window that the box borrows may go while it runs, and its children with it.
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->exec();
    delete box.data();
}

void AccountAnswers::adopt(UserModule::AccountRequestId request, const Answer& answer)
{
    if (request == 0)
        return;
    // One keeper for the module's whole life, a child of it.
    static QPointer<AccountAnswers> keeper;
    if (!keeper)
        keeper = new AccountAnswers(UserModule::instance(nullptr));
    keeper->m_adopted.insert(request, answer);
}

AccountAnswers::AccountAnswers(UserModule* module)
    : QObject(module)
    , m_userModule(module)
{
    connect(module, &UserModule::loginSuccess, this, [this] { answerAdopted(true, QString()); });
    connect(module, &UserModule::loginFailure, this, [this](const QString& m) { answerAdopted(false, m); });
    connect(module, &UserModule::getRegisterCodeSuccess, this, [this] { answerAdopted(true, QString()); });
    connect(module, &UserModule::getRegisterCodeFailure, this, [this](const QString& m) { answerAdopted(false, m); });
    connect(module, &UserModule::emailRegisterCodeSuccess, this, [this] { answerAdopted(true, QString()); });
    connect(module, &UserModule::emailRegisterFailure, this, [this](const QString& m) { answerAdopted(false, m); });
}

void AccountAnswers::answerAdopted(bool success, const QString& message)
{
    // Taken before the box runs: a result that arrives in its modal loop is another request's.
    const Answer answer = m_adopted.take(m_userModule->currentAccountRequestId());
    if (answer)
        answer(success, message);
}
