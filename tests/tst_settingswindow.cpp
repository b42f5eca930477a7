/*
 * Checks the settings window built by SettingSpanelQtWidgetsClass: its title, size and two tabs,
 * where the restore-defaults button sits, and what pressing that button does to the stored
 * settings and to a session that is already running. init runs before every test function, so each
 * test starts from a cleared QSettings store. pressRestore clicks the button while a ModalDriver
 * answers the message box, then returns what the box showed for the tests to compare. The last
 * test covers the global show macro and the single window it keeps.
 */
#include "QuillcastTestMain.h"

#include "AppConstants.h"
#include "LocalApiServer.h"
#include "LoginWindow.h"
#include "ModalDriver.h"
#include "SettingSpanelQtWidgetsClass.h"
#include "UpdateManager.h"
#include "UserModule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTranslator>

namespace {

// findChild searches all descendants, so this finds the button from the whole window or from the
// general page alone; it returns null when no child has that object name.
QPushButton* restoreButton(QWidget& window)
{
    return window.findChild<QPushButton*>("restore_pushButton");
}

QTabWidget* tabsOf(QWidget& window)
{
    return window.findChild<QTabWidget*>("tabWidget");
}

// Clicks "恢复默认设置" and answers the box; returns what the box showed.
ModalDriver::SeenBox pressRestore(QWidget& window)
{
    // The handler given to answer runs on the box once it appears. It records the box's standard
    // buttons and clicks Ok, so the modal call made inside the button click can return.
    ModalDriver driver;
    QMessageBox::StandardButtons buttons;
    driver.answer(ModalDriver::Kind::Box, [&buttons](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, "expected a message box");
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    QPushButton* button = restoreButton(window);
    // A missing button, or a box count other than one, yields a default SeenBox, whose empty text
    // makes the caller's comparison fail.
    if (!button)
        return {};
    button->click();
    if (driver.seen.size() != 1)
        return {};
    ModalDriver::SeenBox seen = driver.seen.first();
    // If the box offered anything other than a single Ok, the recorded button list is overwritten
    // with a marker entry.
    if (buttons != QMessageBox::Ok)
        seen.buttons = QStringList { "unexpected buttons" };
    return seen;
}

} // namespace

class TstSettingsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensOnTheEmptyDownloadTab();
    void restoreButtonSitsBottomRightOfGeneralTab();
    void restoreClearsTheStoreButNotTheRunningSession();
    void emptyStoreStillShowsTheMessage();
    void englishTexts();
    void topLevelWindowIsMadeOnceAndShown();
};

void TstSettingsWindow::init()
{
    // Clears the store under the application's organization and name;
    // emptyStoreStillShowsTheMessage relies on this.
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
}

void TstSettingsWindow::opensOnTheEmptyDownloadTab()
{
    SettingSpanelQtWidgetsClass window;
    QCOMPARE(window.windowTitle(), QString("设置"));
    QCOMPARE(window.size(), QSize(600, 502));
    QTabWidget* tabs = tabsOf(window);
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("通用设置"));
    QCOMPARE(tabs->tabText(1), QString("下载设置"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->currentWidget()->objectName(), QString("sr_st_tab"));

    auto* empty = tabs->currentWidget()->findChild<QWidget*>("widget");
    QVERIFY(empty);
    // The download page's placeholder widget has no child objects at all, not even a layout.
    QVERIFY(empty->children().isEmpty());

    QWidget* general = tabs->widget(0);
    QCOMPARE(general->objectName(), QString("g_st_tab"));
    auto* generalPage = general->findChild<QWidget*>("widget_2");
    QVERIFY(generalPage);
    QCOMPARE(generalPage->metaObject()->className(), "General_settings_Widgets");
    QVERIFY(restoreButton(*generalPage));
    QCOMPARE(restoreButton(*generalPage)->text(), QString("恢复默认设置"));
}

void TstSettingsWindow::restoreButtonSitsBottomRightOfGeneralTab()
{
    SettingSpanelQtWidgetsClass window;
    // The general tab is made current before showing, so it is laid out at the window's size.
    // Waiting for exposure lets the geometry settle before it is measured.
    tabsOf(window)->setCurrentIndex(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* tab = tabsOf(window)->widget(0);
    QPushButton* button = restoreButton(window);
    const QRect rect(button->mapTo(tab, QPoint(0, 0)), button->size());
    // mapTo gives the button's place in tab coordinates. The button must begin past the tab's
    // middle in both directions and end within 30 pixels of the right and bottom edges.
    QVERIFY2(rect.left() > tab->width() / 2 && rect.top() > tab->height() / 2, "the button is not in the bottom right quarter");
    QVERIFY(tab->width() - rect.right() < 30);
    QVERIFY(tab->height() - rect.bottom() < 30);
}

// An earlier run logged in, remembered the e-mail and skipped version 1.1.
void TstSettingsWindow::restoreClearsTheStoreButNotTheRunningSession()
{
    LocalApiServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    UserModule::setWebRootUrl(server.rootUrl());
    const QString token = server.createUser("amy@example.com", "secret1", "amy", 100);
    {
        // The first instance saves the token and is deleted, as at the end of an earlier run. The
        // count of four expects saveAuthToken to store exactly one key beside the three written
        // here.
        UserModule* earlier = UserModule::instance();
        earlier->saveAuthToken(token);
        delete earlier;
        QSettings store(ORGANIZATION_Name, APPLICATION_Name);
        store.setValue("user_info/userEmail", "amy@example.com");
        store.setValue("user_info/isSaveEmail", true);
        store.setValue("info/skipVersion", 1.1);
        store.sync();
        QCOMPARE(store.allKeys().size(), 4);
    }
    // A fresh instance finds the stored token and reports logged in, and a new UpdateManager reads
    // the skipped version back as 1.1.
    UserModule* running = UserModule::instance();
    QVERIFY(running->isLoggedIn());
    QCOMPARE(UpdateManager(1.0).skip_version, 1.1);

    SettingSpanelQtWidgetsClass window;
    QCOMPARE(pressRestore(window).text, QString("重置成功!请重启软件"));

    // Nothing is stored any more, on disk as well.
    QSettings store(ORGANIZATION_Name, APPLICATION_Name);
    QCOMPARE(store.allKeys(), QStringList());
    // The file may be gone after the clear. If it still opens, none of the four key names may
    // appear in its raw bytes.
    QFile file(store.fileName());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray onDisk = file.readAll();
        for (const char* key : { "authToken", "userEmail", "isSaveEmail", "skipVersion" })
            QVERIFY2(!onDisk.contains(key), key);
    }

    // The running module keeps its session until the restart.
    QVERIFY(running->isLoggedIn());
    // getWebUserInfo still sends the token held in memory: the last request to the user-info path
    // must carry it in its Token header.
    QSignalSpy info(running, &UserModule::getUserInfoSuccess);
    running->getWebUserInfo();
    QVERIFY(info.wait());
    QCOMPARE(server.requestsTo(LocalApiServer::UserInfoPath).last().header("Token"), token.toUtf8());

    // After a restart nothing is remembered.
    delete running;
    // Recreating the module plays the restart. With nothing stored there is no session, the
    // skipped version reads 0.0, and the login form has an empty e-mail and an unchecked save box.
    UserModule* restarted = UserModule::instance();
    QVERIFY(!restarted->isLoggedIn());
    QCOMPARE(UpdateManager(1.0).skip_version, 0.0);
    {
        LoginWindow login(nullptr);
        QCOMPARE(login.findChild<QLineEdit*>("emailLineEdit")->text(), QString());
        QVERIFY(!login.findChild<QCheckBox*>("isSaveEmail_checkBox")->isChecked());
    }
    delete restarted;
}

void TstSettingsWindow::emptyStoreStillShowsTheMessage()
{
    QVERIFY(QSettings(ORGANIZATION_Name, APPLICATION_Name).allKeys().isEmpty());
    SettingSpanelQtWidgetsClass window;
    const ModalDriver::SeenBox box = pressRestore(window);
    QCOMPARE(box.text, QString("重置成功!请重启软件"));
    // Even with nothing to remove, the box appears with no title, no icon, no parent widget and a
    // single button.
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(!box.hasParent);
    QCOMPARE(box.buttons.size(), 1);
}

void TstSettingsWindow::englishTexts()
{
    QTranslator translator;
    // The translation is loaded from the resources. qScopeGuard removes it even when a comparison
    // returns early, so later tests see the Chinese texts again.
    QVERIFY(translator.load(":/i18n/translations/Tessaro_es_US.qm"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    auto uninstall = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });

    SettingSpanelQtWidgetsClass window;
    QCOMPARE(window.windowTitle(), QString("Setting"));
    QCOMPARE(tabsOf(window)->tabText(0), QString("General settings"));
    QCOMPARE(tabsOf(window)->tabText(1), QString("download settings"));
    QCOMPARE(restoreButton(window)->text(), QString("restore default settings"));
    QCOMPARE(pressRestore(window).text, QString("Reset successful! Please restart the software"));
}

void TstSettingsWindow::topLevelWindowIsMadeOnceAndShown()
{
    QVERIFY(!SETTINGSpanewin_OBJ);
    SHOW_SettingSpanelQtWidgetsClass_WIN(0);
    SettingSpanelQtWidgetsClass* first = SETTINGSpanewin_OBJ;
    QVERIFY(first);
    QVERIFY(first->isWindow());
    QVERIFY(!first->parentWidget());
    QVERIFY(first->isVisible());

    // After hiding, a second call with another argument reuses the same object and makes it
    // visible again instead of building a new window.
    first->hide();
    SHOW_SettingSpanelQtWidgetsClass_WIN(42);
    QCOMPARE(SETTINGSpanewin_OBJ, first);
    QVERIFY(first->isVisible());
}

QUILLCAST_TEST_MAIN(TstSettingsWindow)
#include "tst_settingswindow.moc"
