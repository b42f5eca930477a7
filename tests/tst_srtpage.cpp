#include "QuillcastTestMain.h"

#include "Al_Language.h"
#include "CaptionEditVC.h"
#include "DraftIndexFiles.h"
#include "FixturePath.h"
#include "LocalApiServer.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "My_video_subORC.h"
#include "QProgressIndicator.h"
#include "SRT_QTextEdit.h"
#include "SRTCustomItem.h"
#include "TestAccount.h"
#include "SRTQListWidget.h"
#include "UserModule.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>

namespace {

const QString kEmail = QStringLiteral("srt@quillcast.example");
const QString kPassword = QStringLiteral("secret-pass");

QString fixture(const QString& name)
{
    return quillcast_test::fixturePath(QStringLiteral("srtpage/") + name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class TstSrtPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeRoadFromMainWindow();
    void refusals_data();
    void refusals();
    void cancelSendsNothing();
    void boxesFilledTwiceHoldOneSet();
    void replyNamingAnotherLanguage();
    void importWithoutCueKeepsLines();
    void secondImportKeepsLanguagesDropsTranslations();
    void exportFailureIsShown();
    void importFailureIsShown();
    void moreButtonNeverVisible();
    void eachPageStoresOnlyItsOwnReply();

private:
    void importFile(CaptionEditVC& page, const QString& path, bool answersBox = false);
    void translate(CaptionEditVC& page);
    void exportAs(CaptionEditVC& page, const char* radioButton, const QString& path, int boxesAccepted = 0);
    QStringList rowTexts(CaptionEditVC& page);

    TestAccount m_account { kEmail, kPassword };
    LocalApiServer& m_server = m_account.server;
    ModalDriver* m_driver = nullptr;
    QTemporaryDir m_out;
};

void TstSrtPage::initTestCase()
{
    QVERIFY(m_account.start(1000));
    // An empty draft index, so the draft list page opens without its warning box.
    QVERIFY(DraftIndexFiles::writeIndex("JianyingPro", QJsonArray()));
}

void TstSrtPage::init()
{
    m_server.behave();
    m_server.setTranslationCharge(-1);
    m_server.setBalance(kEmail, 1000);
    m_server.clearRequests();
    m_driver = new ModalDriver(this);
    QVERIFY(m_account.logIn());
}

void TstSrtPage::cleanup()
{
    QCOMPARE(m_driver->pending(), 0);
    delete m_driver;
    m_driver = nullptr;
}

void TstSrtPage::importFile(CaptionEditVC& page, const QString& path, bool answersBox)
{
    m_driver->chooseFile(path);
    if (answersBox)
        m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("Import_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
}

void TstSrtPage::translate(CaptionEditVC& page)
{
    auto* spinner = page.findChild<QProgressIndicator*>();
    m_driver->clickButton("去翻译");
    m_driver->accept(); // "翻译成功…"
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QVERIFY(!spinner->isVisible());
}

void TstSrtPage::exportAs(CaptionEditVC& page, const char* radioButton, const QString& path, int boxesAccepted)
{
    // Clicked on its indicator: only the indicator and the text take a click.
    QTest::mouseClick(page.findChild<QRadioButton*>(radioButton), Qt::LeftButton, {}, QPoint(6, 6));
    m_driver->chooseFile(path);
    for (int box = 0; box < boxesAccepted; ++box)
        m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("saveDraft_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
}

QStringList TstSrtPage::rowTexts(CaptionEditVC& page)
{
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        SRTCustomItem* item = list->customItemAt(row);
        texts << item->findChild<SRT_QTextEdit*>("textEdit")->toPlainText() + " | "
                + item->findChild<SRT_QTextEdit*>("textEdit_2")->toPlainText();
    }
    return texts;
}

void TstSrtPage::wholeRoadFromMainWindow()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QToolButton*>("to_srtcaptiontrmainvc_toolButton"), Qt::LeftButton);
    auto* page = window.findChild<CaptionEditVC*>();
    QVERIFY(page && page->isVisible());

    importFile(*page, fixture("sample.srt"));
    QCOMPARE(page->findChild<QLabel*>("name_label")->text(), QString("sample"));
    QCOMPARE(page->document()->subItems.size(), 3);

    // An edit in the first row goes straight into the document.
    auto* list = page->findChild<SRTQListWidget*>("srt_widget");
    auto* edit = list->customItemAt(0)->findChild<SRT_QTextEdit*>("textEdit");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Hello world");
    QCOMPARE(page->document()->subItems[0].rawText, QString("Hello world"));

    translate(*page);
    QCOMPARE(m_driver->seen.last().text, QString("翻译成功请求完成"));
    const auto sent = m_server.requestsTo(LocalApiServer::TranslationPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json().value("format_type").toString(), QString("mysrt"));
    QCOMPARE(sent[0].json().value("target_language").toString(), QString("en"));
    QCOMPARE(rowTexts(*page), (QStringList { "Hello world | [en] Hello world",
                                             "<i>Second</i> line\ntwo | [en] <i>Second</i> line\ntwo",
                                             "Third | [en] Third" }));

    const std::pair<const char*, const char*> layouts[] = {
        { "only_translations_radioButton", "expected_only_translation.srt" },
        { "translation_below_radioButton", "expected_translation_below.srt" },
        { "translation_above_radioButton", "expected_translation_above.srt" },
        { "outRawradioButton", "expected_only_raw.srt" },
    };
    for (const auto& [radio, expected] : layouts) {
        const QString path = m_out.filePath(QString::fromLatin1(expected));
        exportAs(*page, radio, path);
        QCOMPARE(readAll(path), readAll(fixture(QString::fromLatin1(expected))));
    }
}

void TstSrtPage::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textStart");
    QTest::newRow("not logged in") << "logged-out" << "登录才能继续" << "登录才能继续";
    QTest::newRow("points short") << "no-points" << "积分不足!" << "积分不足!请充值才能继续";
    QTest::newRow("server error") << "http-500" << "" << "翻译失败Error: ";
}

void TstSrtPage::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, title);
    QFETCH(QString, textStart);
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    if (situation == "logged-out")
        UserModule::instance()->signOut();
    else if (situation == "no-points")
        m_server.setTranslationCharge(5), m_server.setBalance(kEmail, 4);
    else
        m_server.misbehave(LocalApiServer::Misbehaviour::Http500, LocalApiServer::TranslationPath);

    bool answeredInsideCall = false;
    m_driver->clickButton("去翻译");
    if (situation == "http-500") {
        m_driver->accept();
    } else {
        m_driver->answer([&](QWidget* w) {
            // A refusal without a token arrives before toTranslation returns.
            answeredInsideCall = m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty();
            QTest::keyClick(w, Qt::Key_Escape);
        });
    }
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.size(), 2);
    QVERIFY2(m_driver->seen[1].text.startsWith(textStart), qPrintable(m_driver->seen[1].text));
    QCOMPARE(m_driver->seen[1].title, title);
    QVERIFY(!page.findChild<QProgressIndicator*>()->isVisible());
    if (situation == "logged-out") {
        QVERIFY(answeredInsideCall);
        QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    }
    // The document is unchanged: no translation arrived.
    for (const My_video_subItem& item : page.document()->subItems)
        QVERIFY(item.translations.value("en").isEmpty());
}

void TstSrtPage::cancelSendsNothing()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    m_driver->clickButton("取消");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(m_driver->seen[0].title, QString("再次确认"));
    QCOMPARE(m_driver->seen[0].text, "本功能将消耗积分\n\n " + page.findChild<QLabel*>("translation_info_label")->text());
    QTest::qWait(50);
    QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    QVERIFY(!page.findChild<QProgressIndicator*>()->isVisible());
}

void TstSrtPage::boxesFilledTwiceHoldOneSet()
{
    CaptionEditVC page;
    auto* source = page.findChild<QComboBox*>("raw_tr_comboBox");
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    const QStringList sourceOnce = itemTexts(source);
    const QStringList targetOnce = itemTexts(target);
    QStringList sourceCodes;
    for (int i = 0; i < 5; ++i)
        sourceCodes << source->itemData(i).value<Al_Language>().code;
    QCOMPARE(sourceCodes, (QStringList { "auto", "zh", "en", "ja", "ko" }));
    QCOMPARE(sourceOnce.first(), QString("自动监测"));
    QCOMPARE(source->itemData(0).value<Al_Language>().code, QString("auto"));
    QCOMPARE(source->itemData(5).value<Al_Language>().code, QString()); // the separator
    QCOMPARE(target->itemData(4).value<Al_Language>().code, QString());
    QCOMPARE(target->currentData().value<Al_Language>().code, QString("en"));
    QCOMPARE(page.document()->translate_languages, QStringList { "en" });

    page.setLanguageComboBox();
    page.setLanguageComboBox();
    QCOMPARE(itemTexts(source), sourceOnce);
    QCOMPARE(itemTexts(target), targetOnce);

    // One connection per box: a change runs its handler once.
    target->setCurrentIndex(3); // "ko"
    QCOMPARE(page.document()->translate_languages, (QStringList { "ko", "en" }));
    source->setCurrentIndex(2); // "en"
    QCOMPARE(page.document()->sourceLanguage, QString("en"));
    QVERIFY(page.findChild<QLabel*>("translation_info_label")->text().contains("->"));
    target->setCurrentIndex(1); // back to "en": moved to the front, not duplicated
    QCOMPARE(page.document()->translate_languages, (QStringList { "en", "ko" }));
}

void TstSrtPage::replyNamingAnotherLanguage()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    const QByteArray reply = R"({"code":0,"msg":"ok","data":{"target_language":"fr","translated_text":{"0":"Bonjour"}}})";
    m_server.answerWith(LocalApiServer::TranslationPath, 200, reply);
    translate(page);
    QCOMPARE(page.document()->subItems[0].translations.value("fr"), QString("Bonjour"));
    QCOMPARE(page.document()->subItems[1].translations.value("fr"), QString());
    QVERIFY(page.document()->subItems[0].translations.value("en").isEmpty());
    // The current target is still "en": the rows show no translation.
    QVERIFY(rowTexts(page).first().endsWith(" | "));
}

void TstSrtPage::importWithoutCueKeepsLines()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    importFile(page, fixture("no_cue.srt"), true); // "没有字幕内容"
    QCOMPARE(m_driver->seen.last().title, QString("错误"));
    QCOMPARE(m_driver->seen.last().text, QString("没有字幕内容"));
    QCOMPARE(page.findChild<QLabel*>("name_label")->text(), QString("no_cue"));
    QCOMPARE(page.document()->subItems.size(), 3);
    QCOMPARE(page.findChild<SRTQListWidget*>("srt_widget")->count(), 3);
}

void TstSrtPage::secondImportKeepsLanguagesDropsTranslations()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    page.findChild<QComboBox*>("target_comboBox")->setCurrentIndex(2); // "ja"
    page.findChild<QComboBox*>("raw_tr_comboBox")->setCurrentIndex(2); // "en"
    translate(page);
    QVERIFY(!page.document()->subItems[0].translations.value("ja").isEmpty());
    const QString estimateBefore = page.findChild<QLabel*>("translation_info_label")->text();

    importFile(page, fixture("second.srt"));
    QCOMPARE(page.document()->subItems.size(), 1);
    QVERIFY(page.document()->subItems[0].translations.isEmpty());
    QCOMPARE(page.document()->sourceLanguage, QString("en"));
    QCOMPARE(page.document()->translate_languages.first(), QString("ja"));
    QCOMPARE(page.findChild<QComboBox*>("target_comboBox")->currentData().value<Al_Language>().code, QString("ja"));
    const QString estimateAfter = page.findChild<QLabel*>("translation_info_label")->text();
    QCOMPARE(estimateAfter, page.document()->getTranslateShowInfo());
    QVERIFY(estimateAfter != estimateBefore);
}

void TstSrtPage::exportFailureIsShown()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));

    // An export into a folder that does not exist: the user is told, nothing is written.
    const QString badPath = m_out.filePath("missing-folder/out.srt");
    exportAs(page, "only_translations_radioButton", badPath, 1);
    QCOMPARE(m_driver->seen.last().title, QString("导出失败"));
    QVERIFY(m_driver->seen.last().text.contains(badPath));
    QVERIFY(!QFile::exists(badPath));

    // An export over a file that cannot be replaced leaves it whole.
    const QString lockedDir = m_out.filePath("locked");
    QVERIFY(QDir().mkpath(lockedDir));
    const QString lockedFile = lockedDir + "/old.srt";
    {
        QFile old(lockedFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
    }
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(lockedFile, QFileDevice::ReadOwner);
    const bool permissionsHold = !QFileInfo(lockedFile).isWritable();
    if (permissionsHold) {
        // The save dialog first asks whether to replace the file.
        exportAs(page, "only_translations_radioButton", lockedFile, 2);
        QVERIFY(m_driver->seen.at(m_driver->seen.size() - 2).text.contains("already exists"));
        QCOMPARE(m_driver->seen.last().title, QString("导出失败"));
    }
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readAll(lockedFile), QByteArray("old content\n"));
    if (!permissionsHold)
        QSKIP("running with rights that ignore file permissions: the read-only case is not checked");
}

void TstSrtPage::importFailureIsShown()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    const QString unreadable = m_out.filePath("unreadable.srt");
    QVERIFY(QFile::copy(fixture("sample.srt"), unreadable));
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    if (QFileInfo(unreadable).isReadable())
        QSKIP("running with rights that ignore file permissions");
    importFile(page, unreadable, true);
    QCOMPARE(m_driver->seen.last().title, QString("错误"));
    QVERIFY(m_driver->seen.last().text.contains(unreadable));
    QCOMPARE(page.document()->subItems.size(), 3);
}

void TstSrtPage::moreButtonNeverVisible()
{
    CaptionEditVC page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!page.findChild<QToolButton*>("more_toolButton")->isVisible());
    importFile(page, fixture("sample.srt"));
    translate(page);
    QVERIFY(!page.findChild<QToolButton*>("more_toolButton")->isVisible());
}

void TstSrtPage::eachPageStoresOnlyItsOwnReply()
{
    CaptionEditVC first;
    CaptionEditVC second;
    first.show();
    second.show();
    importFile(first, fixture("sample.srt"));
    importFile(second, fixture("second.srt"));
    second.findChild<QComboBox*>("target_comboBox")->setCurrentIndex(2); // "ja"
    m_server.setDelay(300, LocalApiServer::TranslationPath);

    m_driver->clickButton("去翻译");
    QTest::mouseClick(first.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // A second click while the first page waits sends nothing.
    QTest::mouseClick(first.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(second.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QVERIFY(first.findChild<QProgressIndicator*>()->isVisible());
    QVERIFY(second.findChild<QProgressIndicator*>()->isVisible());

    m_driver->accept();
    m_driver->accept();
    QVERIFY(m_driver->waitAllAnswered());
    QTRY_VERIFY(!first.findChild<QProgressIndicator*>()->isVisible());
    QTRY_VERIFY(!second.findChild<QProgressIndicator*>()->isVisible());
    QCOMPARE(m_server.requestsTo(LocalApiServer::TranslationPath).size(), 2);
    QCOMPARE(first.document()->subItems[0].translations.value("en"), QString("[en] Hello there"));
    QVERIFY(!first.document()->subItems[0].translations.contains("ja"));
    QCOMPARE(second.document()->subItems[0].translations.value("ja"), QString("[ja] Other file"));
    QVERIFY(!second.document()->subItems[0].translations.contains("en"));
}

QUILLCAST_TEST_MAIN(TstSrtPage)
#include "tst_srtpage.moc"
