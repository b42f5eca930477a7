// The web API client under a misbehaving server, with the whole application connected:
// a thousand requests of every kind (the account requests, the points history and
// translations, direct and through both translation pages) meet random delays, dropped
// connections, HTTP 500 and 403, HTML pages, truncated JSON and replies of the wrong
// shape, while every box and dialog that the pages raise is answered. Nothing may crash
// or leak (this test runs with leak detection in the sanitizer build), every translation
// request gets exactly one translationCompleted, and every spinner is hidden at the end.
#include "QuillcastTestMain.h"

#include "CaptionEditVC.h"
#include "DraftIndexFiles.h"
#include "FixturePath.h"
#include "LocalApiServer.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "QProgressIndicator.h"
#include "SubtitlesTrQWidget.h"
#include "ToTranslationVC.h"
#include "UserModule.h"

#include <QJsonArray>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStackedWidget>

#include <iterator>

namespace {

const QString Email = QStringLiteral("load@quillcast.example");
const QString Password = QStringLiteral("load-password-1");

enum Kind {
    LogIn,
    RegisterCode,
    Register,
    UserInfo,
    TokenRefresh,
    Points,
    PointsHistory,
    Translation,
    SrtPageTranslation,
    DraftPageTranslation,
    // Not requests themselves: what a user does meanwhile, which makes pages ask or go.
    SwitchPage,
    ReopenDraft,
    KindCount
};

const char* pathOf(Kind kind)
{
    switch (kind) {
    case LogIn: return LocalApiServer::LoginPath;
    case RegisterCode: return LocalApiServer::RegisterCodePath;
    case Register: return LocalApiServer::RegisterPath;
    case UserInfo: return LocalApiServer::UserInfoPath;
    case TokenRefresh: return LocalApiServer::TokenRefreshPath;
    case Points: return LocalApiServer::PointPath;
    case PointsHistory: return LocalApiServer::PointLogPath;
    case Translation:
    case SrtPageTranslation:
    case DraftPageTranslation: return LocalApiServer::TranslationPath;
    default: return nullptr;
    }
}

// What the server may do with the next request to a path, besides cutting its JSON reply
// off in the middle.
const LocalApiServer::Misbehaviour Misbehaviours[] = {
    LocalApiServer::Misbehaviour::None,     LocalApiServer::Misbehaviour::DropConnection,
    LocalApiServer::Misbehaviour::Http500,  LocalApiServer::Misbehaviour::Http403,
    LocalApiServer::Misbehaviour::HtmlPage, LocalApiServer::Misbehaviour::NotAnObject,
    LocalApiServer::Misbehaviour::MissingCode,
};
constexpr int MisbehaviourCount = int(std::size(Misbehaviours));

// Answers every box and dialog: a translation's confirmation goes ahead, everything else
// is closed as Escape closes it (no, cancel, or the only button).
void answerLikeAHurriedUser(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("去翻译")) {
                button->click();
                return;
            }
        }
    }
    QTest::keyClick(modal, Qt::Key_Escape);
}

} // namespace

class TestWebApiLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void thousandRequestsAgainstAMisbehavingServer();

private:
    void setFault(QRandomGenerator& random, Kind kind);
    void send(QRandomGenerator& random, Kind kind);
    ToTranslationVC* draftPage() const;
    // Waits until the server has had no request for `quietMs` with no box or dialog open;
    // false when that does not happen within two minutes.
    bool settle(int quietMs);

    LocalApiServer m_server;
    UserModule* m_module = nullptr;
    MainWindow* m_window = nullptr;
};

void TestWebApiLoad::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    UserModule::setWebRootUrl(m_server.rootUrl());
    m_server.createUser(Email, Password, QStringLiteral("loader"), 1'000'000);
    MyUserModule_obj = UserModule::instance();
    m_module = MyUserModule_obj;
    QSignalSpy loggedIn(m_module, &UserModule::loginSuccess);
    m_module->login(Email, Password);
    QVERIFY(loggedIn.wait(10000));

    // One draft in the Jianying index, so that the draft page has lines to translate.
    const QJsonObject entry = DraftIndexFiles::installDraft(QStringLiteral("JianyingPro"), QStringLiteral("Trip"));
    QVERIFY(DraftIndexFiles::writeIndex(QStringLiteral("JianyingPro"), QJsonArray { entry }));
}

void TestWebApiLoad::setFault(QRandomGenerator& random, Kind kind)
{
    if (!pathOf(kind))
        return;
    const QString path = QString::fromLatin1(pathOf(kind));
    // Half the requests wait a while: replies then come back out of order.
    m_server.setDelay(random.bounded(2) ? random.bounded(1, 120) : 0, path);
    const int fault = random.bounded(MisbehaviourCount + 1);
    if (fault < MisbehaviourCount)
        m_server.misbehave(Misbehaviours[fault], path, 1);
    else
        m_server.answerWith(path, 200, R"({"code":0,"msg":"","token":"abc","data":{"balance":12,"translated_text":{"0":"x)",
                            "application/json", 1);
}

ToTranslationVC* TestWebApiLoad::draftPage() const
{
    auto* pages = m_window->findChild<SubtitlesTrQWidget*>()->findChild<QStackedWidget*>("stackedWidget");
    return qobject_cast<ToTranslationVC*>(pages->currentWidget());
}

void TestWebApiLoad::send(QRandomGenerator& random, Kind kind)
{
    switch (kind) {
    case LogIn:
        m_module->login(Email, Password);
        break;
    case RegisterCode:
        m_module->getRegisterCode(QStringLiteral("newcomer"), QStringLiteral("newcomer@quillcast.example"));
        break;
    case Register:
        m_module->emailRegister(QStringLiteral("newcomer"), QStringLiteral("newcomer@quillcast.example"),
                                QStringLiteral("123456"), QStringLiteral("new-password-1"), QString());
        break;
    case UserInfo:
        m_module->getWebUserInfo();
        break;
    case TokenRefresh:
        m_module->postTokenRefresh();
        break;
    case Points:
        m_module->getWebPoint();
        break;
    case PointsHistory:
        m_module->getWebPointLog(QString());
        break;
    case Translation:
        m_module->toTranslation(QStringLiteral("mysrt"), QStringLiteral("auto"), QStringLiteral("en"),
                                QJsonObject { { QStringLiteral("0"), QStringLiteral("Hello") } });
        break;
    case SrtPageTranslation:
        // Ignored by the page while its last request is under way.
        m_window->findChild<CaptionEditVC*>()->findChild<QPushButton*>("to_WebTranslation_pushButton")->click();
        break;
    case DraftPageTranslation:
        draftPage()->findChild<QPushButton*>("to_WebTranslation_pushButton")->click();
        break;
    case SwitchPage:
        // The account page's points tab asks for the balance and history as it shows.
        switch (random.bounded(4)) {
        case 0: m_window->toUserWnd(); break;
        case 1: m_window->toSubtitlestr_Wnd(); break;
        case 2: m_window->toSrtCaptionTrMainVC_Wnd(); break;
        default: m_window->toHome_Wnd(); break;
        }
        break;
    case ReopenDraft:
        // The page goes, perhaps with its translation still under way, and a new one comes.
        draftPage()->findChild<QPushButton*>("Return_list_pushButton")->click();
        m_window->findChild<SubtitlesTrQWidget*>()->toTranslationVC(0);
        break;
    case KindCount:
        break;
    }
}

bool TestWebApiLoad::settle(int quietMs)
{
    int count = m_server.requestCount();
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs) {
        if (total.elapsed() > 120000)
            return false;
        QTest::qWait(50);
        if (m_server.requestCount() != count || QApplication::activeModalWidget()) {
            count = m_server.requestCount();
            quiet.restart();
        }
    }
    return true;
}

void TestWebApiLoad::thousandRequestsAgainstAMisbehavingServer()
{
    MainWindow window;
    m_window = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The SRT page with the lines of a file, the draft page with the draft's lines.
    ModalDriver driver;
    auto* srtPage = window.findChild<CaptionEditVC*>();
    QVERIFY(srtPage);
    driver.chooseFile(quillcast_test::fixturePath(QStringLiteral("srtpage/sample.srt")));
    QTest::mouseClick(srtPage->findChild<QPushButton*>("Import_pushButton"), Qt::LeftButton);
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(srtPage->document()->subItems.size(), 3);
    auto* draftList = window.findChild<SubtitlesTrQWidget*>();
    QVERIFY(draftList);
    QCOMPARE(draftList->draftEntries().size(), 1);
    draftList->toTranslationVC(0);
    QVERIFY(draftPage());
    QVERIFY(!draftPage()->draftEntry()->subtitles.subItems.isEmpty());

    // Every translation request's identity, and how often translationCompleted answered it.
    QMap<UserModule::TranslationId, int> answers;
    connect(m_module, &UserModule::translationCompleted, this,
            [&answers, this] { ++answers[m_module->currentTranslationId()]; });
    const UserModule::TranslationId firstId = m_module->nextTranslationId();

    // Whatever box or dialog comes up is answered, as long as the test runs.
    QTimer topUp;
    connect(&topUp, &QTimer::timeout, &driver, [&driver] {
        while (driver.pending() < 4)
            driver.answer(answerLikeAHurriedUser);
    });
    topUp.start(5);

    // The results of the log-ins, mailed codes and sign-ups, by request: each is answered once
    // at most (a transport failure has only the network-error box, a superseded log-in nothing).
    QMap<UserModule::AccountRequestId, int> accountAnswers;
    const auto countAccountAnswer = [&accountAnswers, this] { ++accountAnswers[m_module->currentAccountRequestId()]; };
    for (const auto withText : { &UserModule::loginSuccess, &UserModule::loginFailure, &UserModule::getRegisterCodeFailure,
                                 &UserModule::emailRegisterFailure })
        connect(m_module, withText, this, countAccountAnswer);
    for (const auto done : { &UserModule::getRegisterCodeSuccess, &UserModule::emailRegisterCodeSuccess })
        connect(m_module, done, this, countAccountAnswer);

    // A log-in or token-refresh reply without a token (an HTML page, a truncated body) is a
    // failure: the session goes on, and no request is ever refused for want of a token.
    int refusedForNoToken = 0;
    connect(m_module, &UserModule::getUserInfoFailure, this, [&refusedForNoToken](const QString& message) {
        refusedForNoToken += message == QLatin1String(" ");
    });

    QRandomGenerator random(22);
    int sent[KindCount] = {};
    for (int i = 0; i < 1000; ++i) {
        const Kind kind = Kind(random.bounded(int(KindCount)));
        setFault(random, kind);
        send(random, kind);
        ++sent[kind];
        QTest::qWait(random.bounded(4));
    }

    m_server.behave();
    QVERIFY2(settle(2000), "requests or boxes still came after two minutes");

    const UserModule::TranslationId nextId = m_module->nextTranslationId();
    // A quiet server says nothing of replies still on their way: each translation's answer
    // and each spinner's end are awaited.
    const auto spinning = [&window] {
        QStringList pages;
        for (QProgressIndicator* spinner : window.findChildren<QProgressIndicator*>()) {
            if (!spinner->isHidden())
                pages << spinner->parentWidget()->objectName();
        }
        return pages;
    };
    QTRY_COMPARE_WITH_TIMEOUT(int(answers.size()), int(nextId - firstId), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(spinning(), QStringList(), 30000);
    topUp.stop();
    qInfo("%d requests reached the server, %d translation requests, %d boxes and dialogs answered",
          m_server.requestCount(), int(nextId - firstId), int(driver.seen.size()));
    QVERIFY(nextId > firstId);
    for (UserModule::TranslationId id = firstId; id < nextId; ++id)
        QVERIFY2(answers.value(id) == 1, qPrintable(QStringLiteral("translation %1 answered %2 times").arg(id).arg(answers.value(id))));
    QCOMPARE(answers.size(), int(nextId - firstId));
    // How many sends go out depends on the machine's pace (a page ignores its button while
    // its translation is under way, and boxes come and go meanwhile): what is checked does not.
    for (int kind = 0; kind < KindCount; ++kind) {
        QVERIFY2(sent[kind] > 40, "every kind of request was sent");
        if (pathOf(Kind(kind)))
            QVERIFY2(!m_server.requestsTo(QString::fromLatin1(pathOf(Kind(kind)))).isEmpty(), pathOf(Kind(kind)));
    }
    QVERIFY(!accountAnswers.isEmpty());
    for (auto answered = accountAnswers.cbegin(); answered != accountAnswers.cend(); ++answered) {
        QVERIFY2(answered.key() != 0 && answered.value() == 1,
                 qPrintable(QStringLiteral("account request %1 answered %2 times").arg(answered.key()).arg(answered.value())));
    }
    QCOMPARE(refusedForNoToken, 0);
    QVERIFY(m_module->isLoggedIn());
    QVERIFY(m_server.isValidToken(m_module->readAuthToken()));
    m_window = nullptr;
}

QUILLCAST_TEST_MAIN(TestWebApiLoad)
#include "tst_webapiload.moc"
