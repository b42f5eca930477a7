/*
 * Checks the main window's side bar, page stack, icons and translated texts. initTestCase sets up
 * shared state once: the application version, an empty draft index, the user module in
 * `MyUserModule_obj`, an https handler that sends opened links to `m_catcher`, and a local API
 * server with a logged-in user. `init` builds and shows a fresh `MainWindow` for each test, and
 * `cleanup` deletes it. Tests click buttons or call slots, then check the stack's current page
 * class, the window title, and which buttons' style sheets carry the selection marker "stop:0.02
 * transparent". Icon tests render button icons and inspect their opaque pixels.
 */
#include "QuillcastTestMain.h"

#include "AppConstants.h"
#include "DraftIndexFiles.h"
#include "LocalApiServer.h"
#include "MainWindow.h"
#include "SignalRecorder.h"
#include "UrlCatcher.h"
#include "UserModule.h"

#include <QAction>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QTranslator>

// The slots run in declaration order, each between `init` and `cleanup`; the login from
// `initTestCase` lasts for all of them.
class TstMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnDraftList();
    void visibleButtonsSwitchPageAndTitle_data();
    void visibleButtonsSwitchPageAndTitle();
    void hiddenButtons();
    void hiddenButtonsLeadToTheirPages_data();
    void hiddenButtonsLeadToTheirPages();
    void linksChangeNeitherPageNorTitle_data();
    void linksChangeNeitherPageNorTitle();
    void iconColours_data();
    void iconColours();
    void missingSvgGivesEmptyIconQuietly_data();
    void missingSvgGivesEmptyIconQuietly();
    void sideButtonsAreFixedSize();
    void homePageShowsVersion();
    void pageStackOrder();
    void englishTranslation();

private:
    // `findChild` gives null for an unknown name, and callers dereference the result directly, so
    // every name passed must exist in the window.
    QToolButton* button(const char* name) const { return m_window->findChild<QToolButton*>(name); }
    QStackedWidget* stack() const { return m_window->findChild<QStackedWidget*>("stackedWidget"); }
    // Compares by meta-object class name, so the home page reports plain "QWidget"; tests tell it
    // apart by its object name "home_Whm".
    QString currentPageClass() const { return stack()->currentWidget()->metaObject()->className(); }

    MainWindow* m_window = nullptr;
    UrlCatcher m_catcher;
    // Answers the account page, which asks for the balance whenever it shows.
    LocalApiServer m_server;
};

void TstMainWindow::initTestCase()
{
    // `homePageShowsVersion` expects exactly this text in the version label.
    QCoreApplication::setApplicationVersion("1.0");
    // An empty draft index, so the draft list page opens without its warning box.
    QVERIFY(DraftIndexFiles::writeIndex("JianyingPro", QJsonArray()));
    MyUserModule_obj = UserModule::instance(nullptr);
    // Links opened through QDesktopServices reach `m_catcher`'s open slot and are recorded instead
    // of launching a browser; `linksChangeNeitherPageNorTitle` reads them.
    QDesktopServices::setUrlHandler("https", &m_catcher, "open");

    // Logged in, so that showing the account page raises no log-in prompt.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // The web root must point at the local server before logging in, or the login request goes
    // elsewhere.
    UserModule::setWebRootUrl(m_server.rootUrl());
    m_server.createUser("main@window.example", "secret");
    // The recorder is made before `login` so a `loginSuccess` signal emitted early is still
    // caught.
    SignalRecorder rec(MyUserModule_obj);
    MyUserModule_obj->login("main@window.example", "secret");
    QVERIFY(rec.waitFor("loginSuccess"));
}

void TstMainWindow::init()
{
    // Each test sees only the URLs its own clicks opened.
    m_catcher.urls.clear();
    m_window = new MainWindow;
    m_window->show();
    // Clicks and `isVisible` checks need the window mapped on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TstMainWindow::cleanup()
{
    // Deletes whichever window `m_window` holds now; `englishTranslation` swaps in its own, which
    // is freed here.
    delete m_window;
    m_window = nullptr;
}

void TstMainWindow::opensOnDraftList()
{
    QCOMPARE(currentPageClass(), QString("SubtitlesTrQWidget"));
    // Index 4 matches the position of SubtitlesTrQWidget in `pageStackOrder`'s list.
    QCOMPARE(stack()->currentIndex(), 4);
    QCOMPARE(m_window->windowTitle(), QString("剪映字幕翻译"));
    // The selected button carries the accent bar of the second style sheet.
    QVERIFY(button("to_subtitlestr_Button")->styleSheet().contains("stop:0.02 transparent"));
    QVERIFY(button("to_subtitlestr_Button")->styleSheet().contains(MY_DIY_Color_MAIN));
    QVERIFY(!button("home_toolButton")->styleSheet().contains("stop:0.02 transparent"));
}

void TstMainWindow::visibleButtonsSwitchPageAndTitle_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("title");
    QTest::newRow("home") << "home_toolButton" << "QWidget" << "主页";
    QTest::newRow("user") << "user_toolButton" << "UserMainWindow" << "用户";
    QTest::newRow("SRT") << "to_srtcaptiontrmainvc_toolButton" << "SrtCaptionTrMainVC" << "SRT字幕翻译";
    QTest::newRow("drafts") << "to_subtitlestr_Button" << "SubtitlesTrQWidget" << "剪映字幕翻译";
}

void TstMainWindow::visibleButtonsSwitchPageAndTitle()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, pageClass);
    QFETCH(QString, title);
    // Start elsewhere so that the click really changes something.
    QTest::mouseClick(button(buttonName == "home_toolButton" ? "user_toolButton" : "home_toolButton"), Qt::LeftButton);
    QTest::mouseClick(button(buttonName.toUtf8().constData()), Qt::LeftButton);
    QCOMPARE(currentPageClass(), pageClass);
    QCOMPARE(m_window->windowTitle(), title);
    if (buttonName == "home_toolButton")
        QCOMPARE(stack()->currentWidget()->objectName(), QString("home_Whm"));
    // Exactly one of the four visible buttons is highlighted: the one clicked.
    for (const char* name : { "home_toolButton", "user_toolButton", "to_srtcaptiontrmainvc_toolButton", "to_subtitlestr_Button" }) {
        const bool selected = button(name)->styleSheet().contains("stop:0.02 transparent");
        QCOMPARE(selected, buttonName == name);
    }
}

void TstMainWindow::hiddenButtons()
{
    for (const char* name : { "avs_toolButton", "SR_toolButton", "ffmpeg_toolButton", "setting_toolButton" })
        QVERIFY2(!button(name)->isVisible(), name);
    QStringList visibleOrder;
    QList<QToolButton*> visible;
    // Only tool buttons carrying a valid "current" property are side-bar buttons; other tool
    // buttons are left out of the order.
    for (QToolButton* b : m_window->findChildren<QToolButton*>()) {
        if (b->isVisible() && b->property("current").isValid())
            visible << b;
    }
    // Sorting by y gives the top-to-bottom order the user sees.
    std::sort(visible.begin(), visible.end(), [](QToolButton* a, QToolButton* b) { return a->y() < b->y(); });
    for (QToolButton* b : visible)
        visibleOrder << b->text();
    // The fourth entry is the more-software link button, which opens a URL instead of a page.
    QCOMPARE(visibleOrder, (QStringList { "主页", "剪映字幕翻译", "SRT字幕翻译", "更多软件", "用户" }));

    // The hidden audio button leads to a page outside the stack: nothing changes but the highlight.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QStackedWidget::setCurrentWidget"));
    m_window->toAvs_Wnd();
    QCOMPARE(currentPageClass(), QString("SubtitlesTrQWidget"));
    QCOMPARE(m_window->windowTitle(), QString("剪映字幕翻译"));
    for (QToolButton* b : { button("home_toolButton"), button("to_subtitlestr_Button") })
        QVERIFY(!b->styleSheet().contains("stop:0.02 transparent"));
}

void TstMainWindow::hiddenButtonsLeadToTheirPages_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("highlighted");
    // "..." has no highlight: every button shows as not selected and the title stays.
    QTest::newRow("...") << "ffmpeg_toolButton" << 1 << "FFMPEGTest" << "用户" << "";
    QTest::newRow("settings") << "setting_toolButton" << 2 << "SettingSpanelQtWidgetsClass" << "设置"
                              << "setting_toolButton";
}

// No control the user sees reaches these pages, but the buttons stay wired.
void TstMainWindow::hiddenButtonsLeadToTheirPages()
{
    QFETCH(QString, buttonName);
    QFETCH(int, page);
    QFETCH(QString, pageClass);
    QFETCH(QString, title);
    QFETCH(QString, highlighted);
    // Starts from the user page so a kept title and a dropped highlight can be told apart from the
    // defaults.
    QTest::mouseClick(button("user_toolButton"), Qt::LeftButton);
    QToolButton* hidden = button(buttonName.toUtf8().constData());
    QVERIFY(!hidden->isVisible());
    // `click()` emits clicked on a hidden button; `mouseClick` would need a visible target.
    hidden->click();
    QCOMPARE(stack()->currentIndex(), page);
    QCOMPARE(currentPageClass(), pageClass);
    QCOMPARE(m_window->windowTitle(), title);
    for (const char* name : { "home_toolButton", "setting_toolButton", "user_toolButton", "to_subtitlestr_Button",
                              "to_srtcaptiontrmainvc_toolButton" }) {
        const bool selected = button(name)->styleSheet().contains("stop:0.02 transparent");
        // With an empty `highlighted`, no name matches, so every button must show as not selected.
        QCOMPARE(selected, highlighted == name);
    }
}

void TstMainWindow::linksChangeNeitherPageNorTitle_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("address");
    QTest::newRow("contact us") << "action" << QString::fromStdString(TO_URL_ABOUTUS);
    QTest::newRow("about") << "action_2" << QString::fromStdString(TO_URL_license);
    QTest::newRow("more software") << "toMoreTool_toolButton" << QString::fromStdString(TO_URL_MoreAPP);
}

void TstMainWindow::linksChangeNeitherPageNorTitle()
{
    QFETCH(QString, trigger);
    QFETCH(QString, address);
    // "action" and "action_2" are menu actions triggered directly; any other trigger is a tool
    // button that gets clicked.
    if (auto* action = m_window->findChild<QAction*>(trigger))
        action->trigger();
    else
        QTest::mouseClick(button(trigger.toUtf8().constData()), Qt::LeftButton);
    // Exactly one URL is caught per trigger, equal to the constant from AppConstants.
    QCOMPARE(m_catcher.urls, QList<QUrl> { QUrl(address) });
    QVERIFY(address.startsWith("https://"));
    // The draft list stays current: links never switch pages.
    QCOMPARE(currentPageClass(), QString("SubtitlesTrQWidget"));
    QCOMPARE(m_window->windowTitle(), QString("剪映字幕翻译"));
}

void TstMainWindow::iconColours_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("tinted");
    QTest::addColumn<int>("imageSide");
    QTest::newRow("home") << "home_toolButton" << true << 200;
    QTest::newRow("settings") << "setting_toolButton" << true << 200;
    QTest::newRow("user") << "user_toolButton" << true << 200;
    // This icon's only size is 144 pixels square; the others are 200.
    QTest::newRow("more software") << "toMoreTool_toolButton" << true << 144;
    QTest::newRow("downloader") << "SR_toolButton" << true << 200;
    QTest::newRow("drafts") << "to_subtitlestr_Button" << false << 200;
    QTest::newRow("SRT") << "to_srtcaptiontrmainvc_toolButton" << false << 200;
}

void TstMainWindow::iconColours()
{
    QFETCH(QString, buttonName);
    QFETCH(bool, tinted);
    QFETCH(int, imageSide);
    const QIcon icon = button(buttonName.toUtf8().constData())->icon();
    // `value(0)` returns an invalid QSize when the icon has no sizes, so a missing image fails
    // this compare.
    QCOMPARE(icon.availableSizes().value(0), QSize(imageSide, imageSide));
    // ARGB32 gives every pixel a readable alpha, whatever format the pixmap had.
    const QImage image = icon.pixmap(imageSide, imageSide).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor accent(MY_DIY_Color_MAIN);
    int drawn = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Partly transparent edge pixels blend with the background, so only fully opaque
            // pixels are counted.
            if (c.alpha() != 255)
                continue;
            ++drawn;
            colours.insert(c.rgb());
        }
    }
    // More than 100 opaque pixels shows the icon really drew something.
    QVERIFY(drawn > 100);
    if (tinted) {
        // A tinted icon paints every opaque pixel in the accent colour alone.
        QCOMPARE(colours.size(), 1);
        QCOMPARE(QColor(*colours.begin()), accent);
    } else {
        // Icons keeping their own colours use several colours, none of them the accent.
        QVERIFY(!colours.contains(accent.rgb()));
        QVERIFY(colours.size() > 1);
    }
}

void TstMainWindow::missingSvgGivesEmptyIconQuietly_data()
{
    QTest::addColumn<bool>("tint");
    QTest::newRow("tinted") << true;
    QTest::newRow("own colours") << false;
}

void TstMainWindow::missingSvgGivesEmptyIconQuietly()
{
    QFETCH(bool, tint);
    // Any warning at all fails this test, which is how "quietly" is checked.
    QTest::failOnWarning(QRegularExpression(".*"));
    QToolButton side;
    // Despite the 25×25 size passed, the empty icon is expected at 200×200, as the compare below
    // shows.
    setSvgIcon(&side, QStringLiteral(":/new/1_1image/Resource/image/no_such_icon.svg"), QColor(MY_DIY_Color_MAIN), QSize(25, 25), tint);
    const QIcon icon = side.icon();
    QCOMPARE(icon.availableSizes().value(0), QSize(200, 200));
    const QImage image = icon.pixmap(200, 200).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
}

void TstMainWindow::sideButtonsAreFixedSize()
{
    for (const char* name : { "home_toolButton", "setting_toolButton", "user_toolButton", "toMoreTool_toolButton",
                              "SR_toolButton", "to_subtitlestr_Button", "to_srtcaptiontrmainvc_toolButton" }) {
        QToolButton* b = button(name);
        QCOMPARE(b->minimumSize(), QSize(45, 30));
        QCOMPARE(b->maximumSize(), QSize(45, 30));
        // Each side button's tooltip repeats its text.
        QCOMPARE(b->toolTip(), b->text());
    }
}

void TstMainWindow::homePageShowsVersion()
{
    QTest::mouseClick(button("home_toolButton"), Qt::LeftButton);
    QWidget* home = m_window->findChild<QWidget*>("home_Whm");
    // Shows the version set in `initTestCase`.
    QCOMPARE(home->findChild<QLabel*>("version_label")->text(), QString("1.0"));
    QCOMPARE(m_window->windowTitle(), QString("主页"));
    // The application image sits in the middle of the page, not against its left edge.
    const QRect image = home->findChild<QLabel*>("label_5")->geometry();
    QVERIFY(image.width() <= 72 && image.height() <= 72);
    // The image's horizontal centre must lie within one pixel of the page's; the message gives the
    // image's x.
    QVERIFY2(qAbs(image.center().x() - home->rect().center().x()) <= 1, qPrintable(QString::number(image.x())));
}

void TstMainWindow::pageStackOrder()
{
    // The other tests rely on these indices: 1 FFMPEGTest, 2 settings, 4 the draft list.
    const QStringList expected { "QWidget", "FFMPEGTest", "SettingSpanelQtWidgetsClass", "UserMainWindow",
                                 "SubtitlesTrQWidget", "SrtCaptionTrMainVC" };
    QStringList actual;
    for (int i = 0; i < stack()->count(); ++i)
        actual << stack()->widget(i)->metaObject()->className();
    QCOMPARE(actual, expected);
}

void TstMainWindow::englishTranslation()
{
    // `init` already made a window; it is replaced by one built with the translator installed.
    delete m_window;
    QTranslator translator;
    QVERIFY(translator.load(":/i18n/translations/Tessaro_es_US.qm"));
    // The translator is installed only while the window is built; the English texts checked below
    // must therefore come from that construction.
    QCoreApplication::installTranslator(&translator);
    m_window = new MainWindow;
    QCoreApplication::removeTranslator(&translator);
    // The draft-list button has no English entry and stays as written.
    QCOMPARE(m_window->windowTitle(), QString("剪映字幕翻译"));
    m_window->toUserWnd();
    QCOMPARE(m_window->windowTitle(), QString("User"));
    QCOMPARE(button("home_toolButton")->toolTip(), QString("Home"));
    QCOMPARE(m_window->findChild<QWidget*>("home_Whm")->findChild<QLabel*>("label_2")->text(), QString("Version:"));
}

QUILLCAST_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
