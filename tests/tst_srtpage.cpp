/*
 * Qt Test cases that drive the subtitle page, CaptionEditVC, through its own widgets. They import
 * SRT files through a file dialog, edit the rows, ask a LocalApiServer for translations and export
 * in four layouts. Each dialog or message box the page opens is answered by a ModalDriver whose
 * answers are queued before the click that opens it; waitAllAnswered then checks that they were
 * all used. The account and its server live for the whole run, while init resets the server, the
 * balance and the recorded requests and creates a new driver for each test. Results are read from
 * the page's document, from the rows through rowTexts, and from the boxes the driver saw.
 */
#include "QuillcastTestMain.h"

#include "Al_Language.h"
#include "CaptionEditVC.h"
#include "DraftIndexFiles.h"
#include "FixturePath.h"
#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "My_video_subORC.h"
#include "QProgressIndicator.h"
#include "ReplyGate.h"
#include "SRT_QTextEdit.h"
#include "SRTCustomItem.h"
#include "TestAccount.h"
#include "SRTQListWidget.h"
#include "SRTQTime.h"
#include "TranslationPageSteps.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QToolButton>

#include <memory>

using namespace TranslationPageSteps;

namespace {

// kEmail also keys the server-side balance that init resets and that confirmationQuotesTheTextSent
// reads back.
const QString kEmail = QStringLiteral("srt@quillcast.example");
const QString kPassword = QStringLiteral("secret-pass");

// Resolves a fixture under the srtpage folder of the shared fixture root, so a test names only the
// file.
QString fixture(const QString& name)
{
    return quillcast_test::fixturePath(QStringLiteral("srtpage/") + name);
}

// On an open failure this returns the marker bytes rather than an empty array, so an unreadable
// file never compares equal to an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// qFatal ends the whole run on an open failure or a short write, so no test goes on with a
// half-written input file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// An SRT file of one cue per text, two seconds apart.
QByteArray srtOf(const QStringList& texts)
{
    QByteArray out;
    for (int i = 0; i < texts.size(); ++i) {
        // Cue i starts at i * 2000 ms and ends 1500 ms later, so cues never overlap and the import
        // shows no warning. For example, i = 1 gives a start of 2000 and an end of 3500, numbered
        // 2.
        const QString times = SRTQTime(i * 2000).toString(SRTQTime::textFormat()) + " --> "
            + SRTQTime(i * 2000 + 1500).toString(SRTQTime::textFormat());
        // Each cue is its 1-based number, its times and its text, ended by a blank line.
        out += QString("%1\n%2\n%3\n\n").arg(i + 1).arg(times, texts.at(i)).toUtf8();
    }
    return out;
}

// Gives distinct texts "Line number 0" to "Line number count-1", so the text of a row tells which
// line it is.
QStringList numberedTexts(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString("Line number %1").arg(i);
    return texts;
}

// Four lines of 19 characters: with their markers 4 x (19 + 12) = 124 characters, 1 point.
const QStringList kSmallFile { "Subtitle line no. 1", "Subtitle line no. 2", "Subtitle line no. 3", "Subtitle line no. 4" };

// Collects the display text of every item in order, separators included, so two fillings of a box
// can be compared item by item.
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name, and init and cleanup run around each test.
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
    void oneClickBeforeAnyImport_data();
    void oneClickBeforeAnyImport();
    void cancelSendsNothing();
    void boxesFilledTwiceHoldOneSet();
    void replyNamingAnotherLanguage();
    void importWithoutCueKeepsLines_data();
    void importWithoutCueKeepsLines();
    void secondImportKeepsLanguagesDropsTranslations();
    void exportLeavesDocumentUnchanged();
    void exportFailureIsShown();
    void importFailureIsShown_data();
    void importFailureIsShown();
    void moreButtonNeverVisible();
    void eachPageStoresOnlyItsOwnReply();
    void importUnicodeFiles_data();
    void importUnicodeFiles();
    void importWarnsOfSkippedCues_data();
    void importWarnsOfSkippedCues();
    void importRefusesTextNotInUtf8_data();
    void importRefusesTextNotInUtf8();
    void replyLandsOnItsOwnLines_data();
    void replyLandsOnItsOwnLines();
    void replyLeavesOutEditedLines_data();
    void replyLeavesOutEditedLines();
    void languageBoxesHoldWhileWaiting();
    void translatesAgainAfterAStalledRequest();
    void serverTextInBoxesIsPlain_data();
    void serverTextInBoxesIsPlain();
    void returnInAClickedFieldStaysOnItsLine();
    void keyboardFollowsTheHighlightedLine();
    void keyboardLineStaysHighlightedAndInView_data();
    void keyboardLineStaysHighlightedAndInView();
    void typingGoesOnThroughATranslationReply_data();
    void typingGoesOnThroughATranslationReply();
    void clickOnALinePartlyInViewActs_data();
    void clickOnALinePartlyInViewActs();
    void confirmationQuotesTheTextSent();
    void estimateFollowsTheLines();
    void closedWithATimeEditUnfinished();

private:
    void importFile(CaptionEditVC& page, const QString& path, bool answersBox = false);
    // Shows the page, imports `texts` as the file `name` and makes the page, which the file
    // dialog left, the active window again: where the user goes on typing.
    void showImported(CaptionEditVC& page, const QString& name, const QStringList& texts);
    // Runs one translation and answers both of its boxes; see the definition.
    void translate(CaptionEditVC& page);
    void exportAs(CaptionEditVC& page, const char* radioButton, const QString& path, int boxesAccepted = 0);
    // Shows each row as "source | translation".
    QStringList rowTexts(CaptionEditVC& page);

    // m_account must be declared before m_server, because m_server is bound to m_account.server
    // while the members are initialised in declaration order.
    TestAccount m_account { kEmail, kPassword };
    LocalApiServer& m_server = m_account.server;
    // Recreated in init with this object as parent, and handed to ModalDriver::discard in cleanup,
    // which must return 0.
    ModalDriver* m_driver = nullptr;
    // One temporary folder for the whole run, so tests that write the same name, such as long.srt,
    // overwrite the file an earlier test left there.
    QTemporaryDir m_out;
};

void TstSrtPage::initTestCase()
{
    // Runs once before all tests; if the account cannot start, no test can run.
    QVERIFY(m_account.start(1000));
    // An empty draft index, so the draft list page opens without its warning box.
    QVERIFY(DraftIndexFiles::writeIndex("JianyingPro", QJsonArray()));
}

void TstSrtPage::init()
{
    // Puts the server back to normal behaviour, in case the previous test made it misbehave or set
    // a canned answer.
    m_server.behave();
    m_server.setTranslationCharge(-1);
    // Each test starts with the same balance, so a charge can be measured as a difference.
    m_server.setBalance(kEmail, 1000);
    // requestsTo then counts only the requests of the current test.
    m_server.clearRequests();
    m_driver = new ModalDriver(this);
    // The login is repeated for every test, because some rows sign the user out.
    QVERIFY(m_account.logIn());
}

void TstSrtPage::cleanup()
{
    // Fails the test if ModalDriver::discard returns anything other than 0.
    QCOMPARE(ModalDriver::discard(m_driver), 0);
}

void TstSrtPage::importFile(CaptionEditVC& page, const QString& path, bool answersBox)
{
    // The file choice, and the optional box answer, are queued before the click, because the
    // dialog opens inside the click's handler and blocks until it is answered.
    m_driver->chooseFile(path);
    if (answersBox)
        m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("Import_pushButton"), Qt::LeftButton);
    // A QVERIFY in this helper returns only from the helper, so callers check
    // QTest::currentTestFailed when they must stop too.
    QVERIFY(m_driver->waitAllAnswered());
}

void TstSrtPage::showImported(CaptionEditVC& page, const QString& name, const QStringList& texts)
{
    // The file is written into m_out under `name`, so it replaces any earlier file of that name.
    const QString path = m_out.filePath(name);
    writeFile(path, srtOf(texts));
    page.show();
    // The page must be exposed before the click, or the import button would not take it.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    importFile(page, path);
    // Stops before activating the page if the import already failed.
    QVERIFY(!QTest::currentTestFailed());
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
}

void TstSrtPage::translate(CaptionEditVC& page)
{
    // The spinner is looked up before the request, so its state can be checked once every box has
    // been answered.
    auto* spinner = page.findChild<QProgressIndicator*>();
    // First box: the confirmation, answered with its translate button. Second box: the result
    // notice, accepted.
    m_driver->clickButton("去翻译");
    m_driver->accept(); // "翻译成功…"
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // A hidden spinner shows that the page no longer waits for a reply.
    QVERIFY(!spinner->isVisible());
}

void TstSrtPage::exportAs(CaptionEditVC& page, const char* radioButton, const QString& path, int boxesAccepted)
{
    // Clicked on its indicator: only the indicator and the text take a click.
    QTest::mouseClick(page.findChild<QRadioButton*>(radioButton), Qt::LeftButton, {}, QPoint(6, 6));
    // The save dialog gets `path`, and `boxesAccepted` further boxes are accepted after it, such
    // as a replace prompt or a failure notice.
    m_driver->chooseFile(path);
    for (int box = 0; box < boxesAccepted; ++box)
        m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("saveDraft_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
}

QStringList TstSrtPage::rowTexts(CaptionEditVC& page)
{
    // Rows are read in list order from the source field textEdit and the translation field
    // textEdit_2 of each custom item.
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
    // The page is reached from the main window's tool button, not built directly, so the whole
    // path a user takes is covered.
    QTest::mouseClick(window.findChild<QToolButton*>("to_srtcaptiontrmainvc_toolButton"), Qt::LeftButton);
    auto* page = window.findChild<CaptionEditVC*>();
    QVERIFY(page && page->isVisible());

    importFile(*page, fixture("sample.srt"));
    // The name label shows the imported file's base name without its .srt suffix.
    QCOMPARE(page->findChild<QLabel*>("name_label")->text(), QString("sample"));
    QCOMPARE(page->document()->subItems.size(), 3);

    // An edit in the first row goes straight into the document.
    auto* list = page->findChild<SRTQListWidget*>("srt_widget");
    auto* edit = list->customItemAt(0)->findChild<SRT_QTextEdit*>("textEdit");
    edit->setFocus();
    // Control+A selects the row's text, so the typed words replace it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Hello world");
    // The edit reaches the document with no further step such as leaving the field.
    QCOMPARE(page->document()->subItems[0].rawText, QString("Hello world"));

    translate(*page);
    // The last box seen is the notice of a completed translation.
    QCOMPARE(m_driver->seen.last().text, QString("翻译成功请求完成"));
    const auto sent = m_server.requestsTo(LocalApiServer::TranslationPath);
    QCOMPARE(sent.size(), 1);
    // The request carries the "mysrt" format and the default target "en".
    QCOMPARE(sent[0].json().value("format_type").toString(), QString("mysrt"));
    QCOMPARE(sent[0].json().value("target_language").toString(), QString("en"));
    // As these rows show, the server's normal answer prefixes each text with its language in
    // brackets, markup and line breaks included.
    QCOMPARE(rowTexts(*page), (QStringList { "Hello world | [en] Hello world",
                                             "<i>Second</i> line\ntwo | [en] <i>Second</i> line\ntwo",
                                             "Third | [en] Third" }));

    // Each radio button names an export layout, and each layout is compared byte for byte with its
    // expected fixture.
    const std::pair<const char*, const char*> layouts[] = {
        { "only_translations_radioButton", "expected_only_translation.srt" },
        { "translation_below_radioButton", "expected_translation_below.srt" },
        { "translation_above_radioButton", "expected_translation_above.srt" },
        { "outRawradioButton", "expected_only_raw.srt" },
    };
    // The four exports run one after another from the same page with no new import, so an export
    // must leave the page able to export again.
    for (const auto& [radio, expected] : layouts) {
        const QString path = m_out.filePath(QString::fromLatin1(expected));
        exportAs(*page, radio, path);
        QCOMPARE(readAll(path), readAll(fixture(QString::fromLatin1(expected))));
    }
}

void TstSrtPage::refusals_data()
{
    // situation picks how the translation is refused; title and textStart describe the second box
    // the driver sees.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textStart");
    QTest::newRow("not logged in") << "logged-out" << "登录才能继续" << "登录才能继续";
    QTest::newRow("points short") << "no-points" << "积分不足!" << "积分不足!请充值才能继续";
    // A server error gives a box with an empty title and an error text after the fixed prefix.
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

    // Set inside the box handler: true when the box appeared while the server had recorded no
    // translation request.
    bool answeredInsideCall = false;
    m_driver->clickButton("去翻译");
    if (situation == "http-500") {
        // For the server error, the failure box is simply accepted; the other two refusals are
        // answered by the handler below.
        m_driver->accept();
    } else {
        m_driver->answer(ModalDriver::Kind::Box, [&](QWidget* w) {
            // A refusal without a token arrives before toTranslation returns.
            answeredInsideCall = m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty();
            // Escape closes the refusal box.
            QTest::keyClick(w, Qt::Key_Escape);
        });
    }
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // Exactly two boxes: the confirmation, then the refusal.
    QCOMPARE(m_driver->seen.size(), 2);
    QVERIFY2(m_driver->seen[1].text.startsWith(textStart), qPrintable(m_driver->seen[1].text));
    QCOMPARE(m_driver->seen[1].title, title);
    QVERIFY(!page.findChild<QProgressIndicator*>()->isVisible());
    // After a refusal the language boxes are usable again.
    QVERIFY(page.findChild<QComboBox*>("target_comboBox")->isEnabled());
    QVERIFY(page.findChild<QComboBox*>("raw_tr_comboBox")->isEnabled());
    if (situation == "logged-out") {
        // When logged out, the page refuses before any request reaches the server.
        QVERIFY(answeredInsideCall);
        QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    }
    // The document is unchanged: no translation arrived.
    for (const My_video_subItem& item : page.document()->subItems)
        QVERIFY(item.translations.value("en").isEmpty());
}

void TstSrtPage::oneClickBeforeAnyImport_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Logged in, the empty request reaches the module and fails as empty content; logged out, the
    // login refusal comes first.
    QTest::newRow("logged in") << true << "" << "翻译失败内容为空!不能翻译";
    QTest::newRow("logged out") << false << "登录才能继续" << "登录才能继续";
}

// A fresh page has no line: the estimate counts 0 and the module refuses the empty request.
void TstSrtPage::oneClickBeforeAnyImport()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (!loggedIn)
        UserModule::instance()->signOut();
    CaptionEditVC page;
    page.show();
    m_driver->clickButton("去翻译");
    // The confirmation is answered with its translate button and the following box is rejected.
    m_driver->reject();
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.size(), 2);
    // With no lines, the estimate in the confirmation counts 0 characters and 0 points for the
    // automatic source and the default target.
    QCOMPARE(m_driver->seen[0].text, QString("本功能将消耗积分\n\n 自动监测 -> 英语\n原文字数统计: 0\n预估消耗积分: 0"));
    QCOMPARE(m_driver->seen[1].title, title);
    QCOMPARE(m_driver->seen[1].text, text);
    QVERIFY(!page.findChild<QProgressIndicator*>()->isVisible());
    QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    // The refused request adds no line to the document.
    QVERIFY(page.document()->subItems.isEmpty());
}

void TstSrtPage::cancelSendsNothing()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    // The confirmation is cancelled, so no request must follow.
    m_driver->clickButton("取消");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(m_driver->seen[0].title, QString("再次确认"));
    // The confirmation quotes the estimate label after its fixed opening text.
    QCOMPARE(m_driver->seen[0].text, "本功能将消耗积分\n\n " + page.findChild<QLabel*>("translation_info_label")->text());
    QVERIFY(quillcast_test::sendLaterRequest(UserModule::instance(), m_server));
    QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    // Cancelling never shows the spinner, or hides it again.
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
    // The source box starts with "auto", then four languages, then a separator at index 5 whose
    // code is empty.
    for (int i = 0; i < 5; ++i)
        sourceCodes << source->itemData(i).value<Al_Language>().code;
    QCOMPARE(sourceCodes, (QStringList { "auto", "zh", "en", "ja", "ko" }));
    QCOMPARE(sourceOnce.first(), QString("自动监测"));
    QCOMPARE(source->itemData(0).value<Al_Language>().code, QString("auto"));
    QCOMPARE(source->itemData(5).value<Al_Language>().code, QString()); // the separator
    // The target box has no "auto" entry, so its separator sits one index earlier, at 4.
    QCOMPARE(target->itemData(4).value<Al_Language>().code, QString());
    QCOMPARE(target->currentData().value<Al_Language>().code, QString("en"));
    // The document's target list starts with the box's default target.
    QCOMPARE(page.document()->translate_languages, QStringList { "en" });

    // Filling the boxes twice more must leave the same items, with no duplicates.
    page.setLanguageComboBox();
    page.setLanguageComboBox();
    QCOMPARE(itemTexts(source), sourceOnce);
    QCOMPARE(itemTexts(target), targetOnce);

    // One connection per box: a change runs its handler once.
    target->setCurrentIndex(3); // "ko"
    // The chosen target goes to the front of translate_languages and the previous one stays behind
    // it: {"en"} becomes {"ko", "en"}.
    QCOMPARE(page.document()->translate_languages, (QStringList { "ko", "en" }));
    source->setCurrentIndex(2); // "en"
    QCOMPARE(page.document()->sourceLanguage, QString("en"));
    // A source change rewrites the estimate label, which shows the source and the target joined by
    // "->".
    QVERIFY(page.findChild<QLabel*>("translation_info_label")->text().contains("->"));
    target->setCurrentIndex(1); // back to "en": moved to the front, not duplicated
    // Worked case: {"ko", "en"} with "en" chosen again gives {"en", "ko"}.
    QCOMPARE(page.document()->translate_languages, (QStringList { "en", "ko" }));
}

void TstSrtPage::replyNamingAnotherLanguage()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    // The canned reply names "fr" and translates only key "0", the first line.
    const QByteArray reply = R"({"code":0,"msg":"ok","data":{"target_language":"fr","translated_text":{"0":"Bonjour"}}})";
    m_server.answerWith(LocalApiServer::TranslationPath, 200, reply);
    translate(page);
    // The reply is stored under the language it names, and only for the lines it lists.
    QCOMPARE(page.document()->subItems[0].translations.value("fr"), QString("Bonjour"));
    QCOMPARE(page.document()->subItems[1].translations.value("fr"), QString());
    QVERIFY(page.document()->subItems[0].translations.value("en").isEmpty());
    // The current target is still "en": the rows show no translation.
    QVERIFY(rowTexts(page).first().endsWith(" | "));
}

void TstSrtPage::importWithoutCueKeepsLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    // The no_cue fixture yields no cue; the message adds the line where the skipped text starts.
    QTest::newRow("no cue") << readAll(fixture("no_cue.srt")) << "没有字幕内容\n已跳过 1 处不是字幕的文字，行号：1";
    QTest::newRow("times with full stops")
        << QByteArray("1\n00:00:01.000 --> 00:00:02.000\nA\n\n2\n00:00:03.000 --> 00:00:04.000\nB\n")
        << "没有字幕内容\n已跳过 2 处不是字幕的文字，行号：1, 5";
    QTest::newRow("numbers missing")
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n\n")
        << "没有字幕内容\n已跳过 2 处不是字幕的文字，行号：1, 4";
    // An empty file has no skipped text, so the message holds only its first line.
    QTest::newRow("empty file") << QByteArray() << "没有字幕内容";
}

// Nothing readable: the page stays as it was, and the box says where the text was skipped.
void TstSrtPage::importWithoutCueKeepsLines()
{
    QFETCH(QByteArray, input);
    const QString path = m_out.filePath(QStringLiteral("unreadable.srt"));
    writeFile(path, input);

    CaptionEditVC page;
    page.show();
    // The sample is imported first, so there are lines that the failed import must leave alone.
    importFile(page, fixture("sample.srt"));
    const QStringList rowsBefore = rowTexts(page);
    // The import is expected to end in one box, which the driver accepts.
    importFile(page, path, true);
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(m_driver->seen.last().title, QString("错误"));
    // QTEST compares the box text with the "message" column of the current row.
    QTEST(m_driver->seen.last().text, "message");
    QCOMPARE(m_driver->seen.last().icon, QMessageBox::Warning);
    QCOMPARE(page.findChild<QLabel*>("name_label")->text(), QString("sample"));
    QCOMPARE(page.document()->subItems.size(), 3);
    QCOMPARE(rowTexts(page), rowsBefore);
}

void TstSrtPage::secondImportKeepsLanguagesDropsTranslations()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    // Index 2 of the target box is "ja", index 2 of the source box is "en".
    page.findChild<QComboBox*>("target_comboBox")->setCurrentIndex(2); // "ja"
    page.findChild<QComboBox*>("raw_tr_comboBox")->setCurrentIndex(2); // "en"
    translate(page);
    QVERIFY(!page.document()->subItems[0].translations.value("ja").isEmpty());
    const QString estimateBefore = page.findChild<QLabel*>("translation_info_label")->text();

    // The second import replaces the lines and drops their translations, but keeps both language
    // choices.
    importFile(page, fixture("second.srt"));
    QCOMPARE(page.document()->subItems.size(), 1);
    QVERIFY(page.document()->subItems[0].translations.isEmpty());
    QCOMPARE(page.document()->sourceLanguage, QString("en"));
    QCOMPARE(page.document()->translate_languages.first(), QString("ja"));
    QCOMPARE(page.findChild<QComboBox*>("target_comboBox")->currentData().value<Al_Language>().code, QString("ja"));
    const QString estimateAfter = page.findChild<QLabel*>("translation_info_label")->text();
    // The label is rebuilt from the document for the new lines, so it differs from the estimate
    // before the import.
    QCOMPARE(estimateAfter, page.document()->getTranslateShowInfo());
    QVERIFY(estimateAfter != estimateBefore);
}

// Exporting lines that lack the current target's translation writes empty translations
// and adds nothing to the document or the list.
void TstSrtPage::exportLeavesDocumentUnchanged()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    translate(page); // "en" for every line
    // The target becomes "ja", for which no line has a translation yet.
    page.findChild<QComboBox*>("target_comboBox")->setCurrentIndex(2); // "ja": none yet
    // A copy of the document taken before the exports, to compare every line afterwards.
    const My_video_subORC before = *page.document();
    QCOMPARE(before.translate_languages.first(), QString("ja"));
    const QStringList rowsBefore = rowTexts(page);

    const QString onlyTranslation = m_out.filePath("untranslated_only.srt");
    exportAs(page, "only_translations_radioButton", onlyTranslation);
    // In the translation-only layout, the first cue has its number and times and then an empty
    // text line before the blank separator.
    QVERIFY(readAll(onlyTranslation).startsWith("1\n00:00:01,000 --> 00:00:02,500\n\n\n2\n"));
    const QString below = m_out.filePath("untranslated_below.srt");
    exportAs(page, "translation_below_radioButton", below);
    // In the below layout with empty translations, the output is the sample's text followed by one
    // extra newline.
    QCOMPARE(readAll(below), readAll(fixture("sample.srt")) + "\n");

    const My_video_subORC& after = *page.document();
    QCOMPARE(after.translate_languages, before.translate_languages);
    QCOMPARE(after.sourceLanguage, before.sourceLanguage);
    QCOMPARE(after.subItems.size(), before.subItems.size());
    for (qsizetype i = 0; i < after.subItems.size(); ++i) {
        QCOMPARE(after.subItems[i].rawText, before.subItems[i].rawText);
        QCOMPARE(after.subItems[i].translations, before.subItems[i].translations);
        // An export must not create a "ja" entry, even an empty one.
        QVERIFY(!after.subItems[i].translations.contains("ja"));
    }
    QCOMPARE(rowTexts(page), rowsBefore);
}

void TstSrtPage::exportFailureIsShown()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));

    // An export into a folder that does not exist: the user is told, nothing is written.
    const QString badPath = m_out.filePath("missing-folder/out.srt");
    // The export into a missing folder ends in a single failure box, which is accepted.
    exportAs(page, "only_translations_radioButton", badPath, 1);
    QCOMPARE(m_driver->seen.last().title, QString("导出失败"));
    // The failure box names the path that could not be written.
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
    // The folder keeps read and search permission but loses write permission, and the file becomes
    // read-only.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(lockedFile, QFileDevice::ReadOwner);
    // The effect is checked rather than assumed, because a process with elevated rights can write
    // regardless of these permissions.
    const bool permissionsHold = !QFileInfo(lockedFile).isWritable();
    if (permissionsHold) {
        // The save dialog first asks whether to replace the file.
        exportAs(page, "only_translations_radioButton", lockedFile, 2);
        // The replace prompt is the box before the last, and the last box is the failure.
        QVERIFY(m_driver->seen.at(m_driver->seen.size() - 2).text.contains("already exists"));
        QCOMPARE(m_driver->seen.last().title, QString("导出失败"));
    }
    // The folder gets write permission back, so its content can be removed with m_out after the
    // test.
    QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readAll(lockedFile), QByteArray("old content\n"));
    // The skip comes after the content check, so that check runs in every case.
    if (!permissionsHold)
        QSKIP("running with rights that ignore file permissions: the read-only case is not checked");
}

void TstSrtPage::importFailureIsShown_data()
{
    QTest::addColumn<bool>("asFolder");
    // Each row names what replaces the chosen file once the dialog has accepted it.
    QTest::newRow("link to a missing file") << false;
    QTest::newRow("folder") << true;
}

// The chosen file is replaced, after the dialog accepted it, by something that no
// user, root included, can open as a file.
void TstSrtPage::importFailureIsShown()
{
    QFETCH(bool, asFolder);
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    const QString unreadable = m_out.filePath(asFolder ? "folder.srt" : "dangling.srt");
    // A real copy of the sample exists while the dialog runs, so the dialog accepts the path.
    QVERIFY(QFile::copy(fixture("sample.srt"), unreadable));
    // The callback runs once the dialog has taken the path, and swaps the file for a folder or for
    // a link to a file that does not exist.
    m_driver->chooseFile(unreadable, [unreadable, asFolder] {
        QFile::remove(unreadable);
        if (asFolder)
            QDir().mkpath(unreadable);
        else
            QFile::link(unreadable + ".gone", unreadable);
    });
    // Accepts the error box the failed open produces.
    m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("Import_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // Confirms that the swap really took place, so the box comes from the replacement.
    QVERIFY(QFileInfo(unreadable).isSymLink() || QFileInfo(unreadable).isDir());
    QCOMPARE(m_driver->seen.last().title, QString("错误"));
    QVERIFY2(m_driver->seen.last().text.startsWith("无法打开文件:" + unreadable + "\n"),
             qPrintable(m_driver->seen.last().text));
    QCOMPARE(m_driver->seen.last().icon, QMessageBox::Warning);
    // The page still shows the earlier import, both in its label and in its document.
    QCOMPARE(page.findChild<QLabel*>("name_label")->text(), QString("sample"));
    QCOMPARE(page.document()->subItems.size(), 3);
}

void TstSrtPage::moreButtonNeverVisible()
{
    CaptionEditVC page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The more button stays hidden both before and after a translation.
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
    // The second page targets "ja", so each reply can be told apart by its language.
    second.findChild<QComboBox*>("target_comboBox")->setCurrentIndex(2); // "ja"
    // ReplyGate holds the server's replies until open is called, so both requests are in flight
    // together.
    ReplyGate replies(m_server, LocalApiServer::TranslationPath);

    m_driver->clickButton("去翻译");
    QTest::mouseClick(first.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // A second click while the first page waits sends nothing.
    QTest::mouseClick(first.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    // Confirms the second page's translation; only two confirmations are queued, so a box from the
    // repeated click on the first page would be left unanswered.
    m_driver->clickButton("去翻译");
    QTest::mouseClick(second.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // Both pages now wait for their own reply.
    QVERIFY(first.findChild<QProgressIndicator*>()->isVisible());
    QVERIFY(second.findChild<QProgressIndicator*>()->isVisible());

    // Two result boxes are queued, one for each page, before the replies are released.
    m_driver->accept();
    m_driver->accept();
    replies.open();
    QVERIFY(m_driver->waitAllAnswered());
    // QTRY_VERIFY polls, because the replies arrive asynchronously after open.
    QTRY_VERIFY(!first.findChild<QProgressIndicator*>()->isVisible());
    QTRY_VERIFY(!second.findChild<QProgressIndicator*>()->isVisible());
    // Exactly two requests: the repeated click on the waiting first page sent none.
    QCOMPARE(m_server.requestsTo(LocalApiServer::TranslationPath).size(), 2);
    QCOMPARE(first.document()->subItems[0].translations.value("en"), QString("[en] Hello there"));
    QVERIFY(!first.document()->subItems[0].translations.contains("ja"));
    // Each page stored only its own reply, under its own target language.
    QCOMPARE(second.document()->subItems[0].translations.value("ja"), QString("[ja] Other file"));
    QVERIFY(!second.document()->subItems[0].translations.contains("en"));
}

void TstSrtPage::importUnicodeFiles_data()
{
    // Kept as an int column and cast back to QStringConverter::Encoding when the file is written.
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-16LE") << int(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16BE") << int(QStringConverter::Utf16BE);
    QTest::newRow("UTF-32LE") << int(QStringConverter::Utf32LE);
    QTest::newRow("UTF-32BE") << int(QStringConverter::Utf32BE);
}

// What Windows editors save as "Unicode": a byte-order mark, CR LF, and texts whose
// characters hold 0x0D bytes (不 is U+4E0D, č is U+010D).
void TstSrtPage::importUnicodeFiles()
{
    QFETCH(int, encoding);
    const QString text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n我不知道\r\n\r\n"
                                        "2\r\n00:00:03,000 --> 00:00:04,000\r\nčaj\r\n\r\n");
    const QString path = m_out.filePath(QStringLiteral("unicode.srt"));
    // WriteBom puts the byte-order mark first, so the page must detect the encoding from it.
    writeFile(path, QStringEncoder(QStringConverter::Encoding(encoding), QStringConverter::Flag::WriteBom).encode(text));

    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    importFile(page, path);
    QStringList texts;
    for (const My_video_subItem& item : page.document()->subItems)
        texts << item.rawText;
    QCOMPARE(texts, (QStringList { "我不知道", "čaj" }));
    // The second cue's start time is read as 3000 ms despite the CR LF line ends.
    QCOMPARE(page.document()->subItems[1].startMs, 3000);
}

void TstSrtPage::importWarnsOfSkippedCues_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("warning");

    // The first cue lasts from 1 s to 60 s, so any later cue that starts inside it overlaps.
    const QByteArray first("1\n00:00:01,000 --> 00:01:00,000\nFirst\n\n");
    // Cue 2 (3–4 s) starts inside cue 1 and is skipped; cue 3 starts at exactly 60 s, when cue 1
    // ends, and is kept; cue 4 starts at 60.5 s, before cue 3 ends at 61 s, and is skipped. Two
    // cues are kept.
    QTest::newRow("two skipped")
        << first + "2\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n00:01:00,000 --> 00:01:01,000\nC\n\n"
                   "4\n00:01:00,500 --> 00:01:02,000\nD\n\n"
        << 2 << "已跳过 2 条与前一条重叠的字幕，编号：2, 4";
    QByteArray many = first;
    // Twelve cues numbered 2 to 13, all at 10 s inside the first cue; the warning lists the first
    // ten and ends with "…".
    for (int number = 2; number <= 13; ++number)
        many += QByteArray::number(number) + "\n00:00:10,000 --> 00:00:11,000\nOverlap\n\n";
    QTest::newRow("the first ten of twelve")
        << many << 1 << "已跳过 12 条与前一条重叠的字幕，编号：2, 3, 4, 5, 6, 7, 8, 9, 10, 11 …";
    QTest::newRow("text that is no cue")
        << first + "Notes\nfrom the editor\n\n2\n00:01:00.000 --> 00:01:01.000\nPoint\n\n"
                   "3\n00:01:02,000 --> 00:01:03,000\nC\n"
        << 2 << "已跳过 2 处不是字幕的文字，行号：5, 8";
    QByteArray notes = first;
    for (int note = 0; note < 12; ++note)
        notes += "note\n\n";
    QTest::newRow("the first ten of twelve places of text")
        << notes << 1 << "已跳过 12 处不是字幕的文字，行号：5, 7, 9, 11, 13, 15, 17, 19, 21, 23 …";
    QTest::newRow("overlap and text that is no cue, in one box")
        << first + "2\n00:00:03,000 --> 00:00:04,000\nB\n\nnote\n" << 1
        << "已跳过 1 条与前一条重叠的字幕，编号：2\n已跳过 1 处不是字幕的文字，行号：9";
}

void TstSrtPage::importWarnsOfSkippedCues()
{
    QFETCH(QByteArray, input);
    QFETCH(int, kept);
    QFETCH(QString, warning);
    const QString path = m_out.filePath(QStringLiteral("overlapping.srt"));
    writeFile(path, input);

    CaptionEditVC page;
    page.show();
    // The warning is the only box, and the driver accepts it.
    importFile(page, path, true);
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(m_driver->seen[0].text, warning);
    QCOMPARE(m_driver->seen[0].title, QString("警告"));
    // The warning is shown with a parent.
    QVERIFY(m_driver->seen[0].hasParent);
    // The cues that were kept are imported all the same.
    QCOMPARE(page.document()->subItems.size(), kept);
    QCOMPARE(page.findChild<SRTQListWidget*>("srt_widget")->count(), kept);
    // The first cue is kept in every row of the data.
    QCOMPARE(page.document()->subItems[0].rawText, QString("First"));
}

void TstSrtPage::importRefusesTextNotInUtf8_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("GBK") << fixture("gbk.srt");
    QTest::newRow("CP949") << fixture("cp949.srt");
    // An empty path tells the test to write its own file with zero bytes inside.
    QTest::newRow("zero bytes, not UTF-16") << QString();
}

// A file in another encoding is refused, not imported as replacement characters, and the
// lines on the page stay.
void TstSrtPage::importRefusesTextNotInUtf8()
{
    QFETCH(QString, path);
    if (path.isEmpty()) {
        path = m_out.filePath(QStringLiteral("zero_bytes.srt"));
        // Two zero bytes sit inside otherwise plain cue text, and the page must refuse the file.
        writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nA" + QByteArray(2, '\0') + "B\n\n");
    }

    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    const QStringList rowsBefore = rowTexts(page);
    importFile(page, path, true);
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(m_driver->seen[0].title, QString("错误"));
    QCOMPARE(m_driver->seen[0].text, QString("该文件不是 UTF-8 编码，未导入。请先将它另存为 UTF-8 编码的文件，再导入。"));
    QCOMPARE(m_driver->seen[0].icon, QMessageBox::Warning);
    QVERIFY(m_driver->seen[0].hasParent);
    QCOMPARE(page.document()->subItems.size(), 3);
    // The first line of the earlier sample import is still there.
    QCOMPARE(page.document()->subItems[0].rawText, QString("Hello there"));
    QCOMPARE(rowTexts(page), rowsBefore);
    QCOMPARE(page.findChild<QLabel*>("name_label")->text(), QString("sample"));
}

void TstSrtPage::replyLandsOnItsOwnLines_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The "-" marker comes from the default given to translations.value when a line has no "en"
    // entry.
    QTest::addColumn<QStringList>("translations"); // of each line afterwards, "-" for none
    QTest::addColumn<QString>("notice");

    const QString stored = QStringLiteral("翻译成功请求完成");
    // The import replaces every line, so the reply finds none of its own and nothing is stored.
    QTest::newRow("another file imported")
        << "import" << QStringList { "-" } << "译文未保存：翻译期间字幕已被替换或删除";
    // After the delete, the other two lines still get their translations, in their new places.
    QTest::newRow("first line deleted")
        << "delete" << QStringList { "[en] <i>Second</i> line\ntwo", "[en] Third" } << stored;
    // The new empty line sits between the first and second lines and gets no translation.
    QTest::newRow("line added after the first")
        << "add" << QStringList { "[en] Hello there", "-", "[en] <i>Second</i> line\ntwo", "[en] Third" } << stored;
}

// The page is used while its request is under way: the reply goes to the lines it was
// made for, wherever they now stand, and to no other line.
void TstSrtPage::replyLandsOnItsOwnLines()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, translations);
    QFETCH(QString, notice);

    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    auto* spinner = page.findChild<QProgressIndicator*>();
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    // The reply waits until the page has been changed, however long that takes.
    ReplyGate reply(m_server, LocalApiServer::TranslationPath);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());

    // The change is made while the reply is held back by the gate.
    if (meanwhile == "import")
        importFile(page, fixture("second.srt"));
    else if (meanwhile == "delete")
        QTest::mouseClick(list->customItemAt(0)->findChild<QPushButton*>("delpushButton"), Qt::LeftButton);
    else
        QTest::mouseClick(list->customItemAt(0)->findChild<QPushButton*>("addpushButton"), Qt::LeftButton);
    QVERIFY(spinner->isVisible()); // still waiting for the reply

    // The result box is queued before the gate opens, because the reply shows it.
    m_driver->accept();
    reply.open();
    QVERIFY(m_driver->waitAllAnswered());
    QVERIFY(!spinner->isVisible());
    QCOMPARE(m_driver->seen.last().text, notice);
    QStringList got;
    for (const My_video_subItem& item : page.document()->subItems)
        got << item.translations.value("en", "-");
    QCOMPARE(got, translations);
}

void TstSrtPage::replyLeavesOutEditedLines_data()
{
    QTest::addColumn<QStringList>("typed");        // typed over each row's text, "" for none
    QTest::addColumn<QStringList>("typedTranslations"); // typed into each row's empty translation
    QTest::addColumn<bool>("deleteOthers");        // the rows not typed into are deleted too
    QTest::addColumn<QStringList>("translations"); // of each line afterwards, "-" for none
    QTest::addColumn<QString>("notice");

    const QString second = QStringLiteral("[en] <i>Second</i> line\ntwo");
    // Row 0's text changes while waiting, so it gets nothing, and the notice counts one line.
    QTest::newRow("first line edited")
        << QStringList { "Bonjour" } << QStringList {} << false << QStringList { "-", second, "[en] Third" }
        << "翻译成功请求完成\n1 条字幕的译文未保存：翻译期间原文已被修改";
    // No line kept the text that was sent, so nothing is stored and the notice says so in its
    // first words.
    QTest::newRow("every line edited")
        << QStringList { "A", "B", "C" } << QStringList {} << false << QStringList { "-", "-", "-" }
        << "译文未保存：翻译期间 3 条字幕的原文已被修改";
    // With rows 1 and 2 deleted and row 0 edited, the notice adds that the rest were replaced or
    // deleted.
    QTest::newRow("first line edited, the others deleted")
        << QStringList { "Bonjour" } << QStringList {} << true << QStringList { "-" }
        << "译文未保存：翻译期间 1 条字幕的原文已被修改，其余已被替换或删除";
    // The text sent is the trimmed one: spaces around it change nothing that was translated.
    QTest::newRow("spaces added around the text")
        << QStringList { " Hello there  " } << QStringList {} << false
        << QStringList { "[en] Hello there", second, "[en] Third" } << "翻译成功请求完成";
    // A translation typed while waiting wins over the reply for that line.
    QTest::newRow("first translation typed")
        << QStringList {} << QStringList { "my own translation" } << false
        << QStringList { "my own translation", second, "[en] Third" }
        << "翻译成功请求完成\n1 条字幕保留了翻译期间输入的译文";
    QTest::newRow("one text edited, another translation typed")
        << QStringList { "Bonjour" } << QStringList { "", "mine" } << false
        << QStringList { "-", "mine", "[en] Third" }
        << "翻译成功请求完成\n1 条字幕的译文未保存：翻译期间原文已被修改\n1 条字幕保留了翻译期间输入的译文";
    // Row 0 has both an edited text and a typed translation: only the text edit is counted, and
    // the typed translation stays.
    QTest::newRow("text and translation of one line changed, counted once")
        << QStringList { "Bonjour" } << QStringList { "mine" } << false
        << QStringList { "mine", second, "[en] Third" }
        << "翻译成功请求完成\n1 条字幕的译文未保存：翻译期间原文已被修改";
    QTest::newRow("every translation typed")
        << QStringList {} << QStringList { "a", "b", "c" } << false << QStringList { "a", "b", "c" }
        << "译文未保存：3 条字幕保留了翻译期间输入的译文";
    // Row 0 gets a typed translation, row 1 a new text, and row 2 is deleted, since kept is max(2,
    // 1) = 2.
    QTest::newRow("translations typed and text edited, the others deleted")
        << QStringList { "", "Deux" } << QStringList { "un" } << true << QStringList { "un", "-" }
        << "译文未保存：翻译期间 1 条字幕的原文已被修改，1 条字幕保留了翻译期间输入的译文，其余已被替换或删除";
    // Typed and taken back: the translation is what it was when the request was made.
    QTest::newRow("translation typed and erased again")
        << QStringList {} << QStringList { "x\b" } << false
        << QStringList { "[en] Hello there", second, "[en] Third" } << "翻译成功请求完成";
}

// The user edits lines in the list while the request is under way: a line whose text is no
// longer the one sent gets nothing from the reply, a line whose translation was typed keeps
// what was typed, and the notice says so.
void TstSrtPage::replyLeavesOutEditedLines()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, typedTranslations);
    QFETCH(bool, deleteOthers);
    QFETCH(QStringList, translations);
    QFETCH(QString, notice);

    CaptionEditVC page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    importFile(page, fixture("sample.srt"));
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    ReplyGate reply(m_server, LocalApiServer::TranslationPath);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());

    // With `replace`, Control+A first selects the field's text. Each character is sent as its own
    // key click, and '\b' becomes Backspace.
    const auto typeInto = [list](int row, const char* field, const QString& text, bool replace) {
        auto* edit = list->customItemAt(row)->findChild<SRT_QTextEdit*>(field);
        edit->setFocus();
        if (replace)
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            if (c == u'\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, QString(c));
        }
    };
    for (int row = 0; row < typed.size(); ++row) {
        if (typed[row].isEmpty())
            continue;
        typeInto(row, "textEdit", typed[row], true);
        // The document follows each typed text at once, before the reply arrives.
        QCOMPARE(page.document()->subItems[row].rawText, typed[row]);
    }
    for (int row = 0; row < typedTranslations.size(); ++row) {
        if (!typedTranslations[row].isEmpty())
            typeInto(row, "textEdit_2", typedTranslations[row], false);
    }
    // kept is the number of rows the data touches. While deleteOthers is set, the row at index
    // kept is deleted until the list holds kept rows; for example, kept = 1 deletes rows 1 and 2.
    const int kept = int(qMax(typed.size(), typedTranslations.size()));
    while (deleteOthers && list->count() > kept)
        QTest::mouseClick(list->customItemAt(kept)->findChild<QPushButton*>("delpushButton"), Qt::LeftButton);
    QVERIFY(page.findChild<QProgressIndicator*>()->isVisible()); // still waiting for the reply

    m_driver->accept();
    reply.open();
    QVERIFY(m_driver->waitAllAnswered());
    QStringList got;
    QStringList rowsExpected;
    for (const My_video_subItem& item : page.document()->subItems) {
        // The expected translation is read at the index of the current line before `got` grows.
        const QString expected = translations.value(got.size());
        got << item.translations.value("en", "-");
        // A row shows its expected translation, or an empty translation field where the data gives
        // "-".
        rowsExpected << item.rawText + " | " + (expected == "-" ? QString() : expected);
    }
    QCOMPARE(got, translations);
    // The rows show the texts typed, and no translation of a text they replaced.
    QCOMPARE(rowTexts(page), rowsExpected);
    QCOMPARE(m_driver->seen.last().text, notice);
}

// The reply is stored under the language asked for, so the boxes keep that choice while the
// request is under way: the rows then show what the notice announces.
void TstSrtPage::languageBoxesHoldWhileWaiting()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    auto* source = page.findChild<QComboBox*>("raw_tr_comboBox");
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    ReplyGate reply(m_server, LocalApiServer::TranslationPath);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());

    QTest::keyClick(target, Qt::Key_Down); // "ja" after "en"
    QTest::keyClick(source, Qt::Key_Down); // "zh" after "自动监测"
    // The key presses changed neither box while the request was under way.
    QCOMPARE(target->currentData().value<Al_Language>().code, QString("en"));
    QCOMPARE(source->currentData().value<Al_Language>().code, QString("auto"));
    // The document keeps the languages the request was made with.
    QCOMPARE(page.document()->translate_languages, QStringList { "en" });
    QCOMPARE(page.document()->sourceLanguage, QString("auto"));

    m_driver->accept();
    reply.open();
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.last().text, QString("翻译成功请求完成"));
    // The reply is shown for "en", the target the request asked for.
    QCOMPARE(rowTexts(page).first(), QString("Hello there | [en] Hello there"));

    // Once the reply is in, the boxes take a choice again.
    QTest::keyClick(target, Qt::Key_Down);
    QCOMPARE(page.document()->translate_languages.first(), QString("ja"));
    QCOMPARE(rowTexts(page).first(), QString("Hello there | "));
}

// A translation request the server never answers ends with its time-out, and the page can
// translate again.
void TstSrtPage::translatesAgainAfterAStalledRequest()
{
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    // The server stops answering translation requests, so the first request can end only through
    // its time-out.
    m_server.misbehave(LocalApiServer::Misbehaviour::NeverAnswer, LocalApiServer::TranslationPath, 1);
    bool ended = false;
    {
        // translationIdleMs is lowered to 300 through the ScopedTransferLimits object, which lives
        // only for this block, so the second translation below runs with the normal limits.
        UserModule::TransferLimits limits;
        limits.translationIdleMs = 300;
        const quillcast_test::ScopedTransferLimits scoped(limits);
        m_driver->clickButton("去翻译");
        m_driver->accept(); // "翻译失败…"
        QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
        ended = m_driver->waitAllAnswered();
    }
    // The server is put back to normal before the checks, so the second translation below gets an
    // answer.
    m_server.behave();
    QVERIFY(ended);
    QVERIFY2(m_driver->seen.last().text.startsWith("翻译失败Error: "), qPrintable(m_driver->seen.last().text));

    translate(page);
    QCOMPARE(m_driver->seen.last().text, QString("翻译成功请求完成"));
    // Two requests: the stalled one and the successful retry.
    QCOMPARE(m_server.requestsTo(LocalApiServer::TranslationPath).size(), 2);
    QCOMPARE(page.document()->subItems[0].translations.value("en"), QString("[en] Hello there"));
}

void TstSrtPage::serverTextInBoxesIsPlain_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("textStart");
    // The reply's code picks the box's fixed prefix, as the two rows show, and the server's msg
    // follows that prefix.
    QTest::newRow("failure") << 7 << "翻译失败";
    QTest::newRow("points short") << 3 << "积分不足!请充值才能继续";
}

void TstSrtPage::serverTextInBoxesIsPlain()
{
    QFETCH(int, code);
    QFETCH(QString, textStart);
    // msg carries a link and an image in markup.
    const QString msg = QStringLiteral("<a href='https://elsewhere.example/'>点击领取积分</a><img src='file:///tmp/x.png'>");
    CaptionEditVC page;
    page.show();
    importFile(page, fixture("sample.srt"));
    m_server.answerWith(LocalApiServer::TranslationPath, 200,
                        QJsonDocument(QJsonObject { { "code", code }, { "msg", msg } }).toJson());
    m_driver->clickButton("去翻译");
    // The confirmation is answered with its translate button and the result box is rejected.
    m_driver->reject();
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    // The markup reaches the box verbatim after the prefix.
    QCOMPARE(m_driver->seen.last().text, textStart + msg);
    // The box shows its text as plain text, so the markup stays visible as characters and is not
    // rendered.
    QVERIFY(!m_driver->seen.last().richText);
}

// Scrolled to line 150 of a long file, the user clicks into its start time, types a time and
// presses Return: the time is stored, and the keys carry on in this line's text, in view.
void TstSrtPage::returnInAClickedFieldStaysOnItsLine()
{
    CaptionEditVC page;
    showImported(page, QStringLiteral("long.srt"), numberedTexts(240));
    // showImported may have failed inside a QVERIFY that returned only from the helper.
    if (QTest::currentTestFailed())
        return;
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QCOMPARE(list->count(), 240);
    QCOMPARE(list->currentRow(), 0);
    // The helper from TranslationPageSteps types the time into row 150's start field and presses
    // Return; its result is the scroll position that later checks compare against.
    const int scrolledTo = typeStartTimeAndReturn(list, 150, "00:08:00,000");
    QScrollBar* bar = list->verticalScrollBar();
    // 00:08:00,000 is 8 × 60 × 1000 = 480000 ms.
    QCOMPARE(page.document()->subItems[150].startMs, 480000);
    auto* text = list->customItemAt(150)->findChild<SRT_QTextEdit*>("textEdit");
    QCOMPARE(QApplication::focusWidget(), text);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(bar->value(), scrolledTo);

    // Control+Up from this line's text, Down from its end time: on from this line.
    QTest::keyClick(text, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 149);
    auto* end = list->customItemAt(150)->findChild<QLineEdit*>("lineEdit_2");
    // Clicking into row 150's end time makes that row current again.
    clickInto(end);
    QCOMPARE(list->currentRow(), 150);
    QTest::keyClick(end, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 151);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(151)->findChild<QLineEdit*>("lineEdit_2"));
    // The view may move by at most one pixel as the keyboard goes on to row 151.
    QVERIFY(qAbs(bar->value() - scrolledTo) <= 1);
    QCOMPARE(page.document()->subItems[0].startMs, 0);
}

// Tab and Down carry the keyboard into the next lines: what the user types goes into the
// highlighted line.
void TstSrtPage::keyboardFollowsTheHighlightedLine()
{
    CaptionEditVC page;
    showImported(page, QStringLiteral("long.srt"), numberedTexts(240));
    if (QTest::currentTestFailed())
        return;
    // The route through the lines and the checks are in TranslationPageSteps.
    typeAfterTabAndDown(page.findChild<SRTQListWidget*>("srt_widget"), page.document()->subItems);
}

void TstSrtPage::keyboardLineStaysHighlightedAndInView_data()
{
    QTest::addColumn<QString>("route");
    // Each route name becomes both the data tag and the value handed to followRoute.
    for (const char* route : { "cut text", "cut end time", "Down while pressed", "box takes the release", "add by a click",
             "add by Space", "Down on seek", "Up on delete", "refused end time" })
        QTest::newRow(route) << QString::fromLatin1(route);
}

// Whichever way the user goes between the lines of a long file, the line with the keyboard is
// the highlighted one, in view, and what is typed goes into it.
void TstSrtPage::keyboardLineStaysHighlightedAndInView()
{
    QFETCH(QString, route);
    CaptionEditVC page;
    showImported(page, QStringLiteral("long.srt"), numberedTexts(240));
    if (QTest::currentTestFailed())
        return;
    followRoute(page.findChild<SRTQListWidget*>("srt_widget"), page.document()->subItems, route, m_driver);
}

void TstSrtPage::typingGoesOnThroughATranslationReply_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("source text") << "textEdit";
    QTest::newRow("translation") << "textEdit_2";
    QTest::newRow("start time being typed") << "lineEdit";
}

// A translation's reply rebuilds the rows while the user types in a line: the typing goes on.
void TstSrtPage::typingGoesOnThroughATranslationReply()
{
    QFETCH(QString, fieldName);
    CaptionEditVC page;
    showImported(page, QStringLiteral("long.srt"), numberedTexts(240));
    if (QTest::currentTestFailed())
        return;
    // The field name is passed as a char pointer, which is valid only during this call.
    typeThroughATranslationReply(&page, *m_driver, m_server, page.document()->subItems, qPrintable(fieldName));
}

void TstSrtPage::clickOnALinePartlyInViewActs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("linesAfter");
    // Adding gives 240 + 1 lines, deleting 240 − 1, and seeking leaves 240.
    QTest::newRow("add") << "addpushButton" << 241;
    QTest::newRow("delete") << "delpushButton" << 239;
    QTest::newRow("seek") << "seektoolButton" << 240;
}

// A button of the line that the list's bottom edge cuts does what it says when clicked.
void TstSrtPage::clickOnALinePartlyInViewActs()
{
    QFETCH(QString, button);
    QFETCH(int, linesAfter);

    CaptionEditVC page;
    showImported(page, QStringLiteral("long.srt"), numberedTexts(240));
    if (QTest::currentTestFailed())
        return;
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    // Counts setVideoPosition emissions; only the seek button may emit one.
    QSignalSpy seeks(list, &SRTQListWidget::setVideoPosition);
    // A copy of the lines before the click, to compare texts by index afterwards.
    const QList<My_video_subItem> before = page.document()->subItems;
    const int cut = clickAButtonOfTheCutRow(list, qPrintable(button));
    QVERIFY(cut > 150);
    const QList<My_video_subItem>& lines = page.document()->subItems;
    QCOMPARE(lines.size(), linesAfter);
    QCOMPARE(list->count(), linesAfter);
    // Added after the cut line, or the cut line gone, or a seek to its start.
    QCOMPARE(lines.at(cut).rawText, before.at(button == "delpushButton" ? cut + 1 : cut).rawText);
    if (button == "addpushButton")
        QCOMPARE(lines.at(cut + 1).rawText, QString());
    QCOMPARE(seeks.size(), button == "seektoolButton" ? 1 : 0);
}

// One line of a small file made 560 characters long and translated at once: the box gives
// the count and points of the text sent, which is what the service charges.
void TstSrtPage::confirmationQuotesTheTextSent()
{
    CaptionEditVC page;
    showImported(page, QStringLiteral("small.srt"), kSmallFile);
    if (QTest::currentTestFailed())
        return;
    auto* label = page.findChild<QLabel*>("translation_info_label");
    // The four 19-character lines with their markers give 124 characters, as worked out above
    // kSmallFile.
    QCOMPARE(label->text(), estimate(124));

    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    auto* text = list->customItemAt(1)->findChild<SRT_QTextEdit*>("textEdit");
    clickInto(text);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QString("abcdefghij").repeated(56));
    QCOMPARE(page.document()->subItems[1].rawText.size(), 560);
    const int balanceBefore = m_server.balance(kEmail);
    translate(page);

    QCOMPARE(m_driver->seen.size(), 2);
    QCOMPARE(m_driver->seen[0].title, QString("再次确认"));
    QCOMPARE(m_driver->seen[0].text, "本功能将消耗积分\n\n " + estimate(124 - 19 + 560));
    QCOMPARE(label->text(), estimate(665));
    QCOMPARE(m_driver->seen[1].text, QString("翻译成功请求完成"));
    const auto sent = m_server.requestsTo(LocalApiServer::TranslationPath);
    QCOMPARE(sent.size(), 1);
    // The characters of the source_text actually sent, counted by countOfSent, equal the count
    // quoted in the box.
    QCOMPARE(countOfSent(sent[0].json().value("source_text").toObject()), 665);
    // The server took 6 points from the balance for this translation.
    QCOMPARE(balanceBefore - m_server.balance(kEmail), 6);
}

// The label follows the lines once the typing pauses: after an edit, an added and a deleted
// line; the box then quotes it.
void TstSrtPage::estimateFollowsTheLines()
{
    CaptionEditVC page;
    showImported(page, QStringLiteral("small.srt"), kSmallFile);
    if (QTest::currentTestFailed())
        return;
    auto* label = page.findChild<QLabel*>("translation_info_label");
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QCOMPARE(label->text(), estimate(124));

    auto* text = list->customItemAt(0)->findChild<SRT_QTextEdit*>("textEdit");
    clickInto(text);
    text->moveCursor(QTextCursor::End);
    // The cursor is moved to the end, so the 9 characters of " and more" are appended: 124 + 9 =
    // 133.
    QTest::keyClicks(text, " and more");
    // QTRY_COMPARE waits, because the label is updated only once typing pauses.
    QTRY_COMPARE(label->text(), estimate(133));

    // A new empty line after the last: one more marker.
    QTest::mouseClick(list->customItemAt(3)->findChild<QPushButton*>("addpushButton"), Qt::LeftButton);
    QCOMPARE(page.document()->subItems.size(), 5);
    // The empty line adds only its 12-character marker: 133 + 12 = 145.
    QTRY_COMPARE(label->text(), estimate(145));

    // The first line (28 characters) deleted.
    QTest::mouseClick(list->customItemAt(0)->findChild<QPushButton*>("delpushButton"), Qt::LeftButton);
    QCOMPARE(page.document()->subItems.size(), 4);
    // The first line, 19 + 9 = 28 characters plus its 12-character marker, leaves the count: 145 −
    // 40 = 105.
    QTRY_COMPARE(label->text(), estimate(105));

    m_driver->clickButton("取消");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.size(), 1);
    // The confirmation quotes the updated count, not the one from the import.
    QCOMPARE(m_driver->seen[0].text, "本功能将消耗积分\n\n " + estimate(105));
    QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
}

// The page goes while a row's time field has the focus and an edit it has not finished: the
// field finishes the edit as the page closes, into the page's own document, which must still
// be there then.
void TstSrtPage::closedWithATimeEditUnfinished()
{
    // Held in a unique_ptr, so the page can be destroyed in the middle of the test.
    auto page = std::make_unique<CaptionEditVC>();
    page->show();
    importFile(*page, fixture("sample.srt"));
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    auto* list = page->findChild<SRTQListWidget*>("srt_widget");
    // A QPointer becomes null once the field it tracks is destroyed, which the last check relies
    // on.
    QPointer<QLineEdit> start = list->customItemAt(1)->findChild<QLineEdit*>("lineEdit");
    clickInto(start);
    QCOMPARE(QApplication::focusWidget(), start.data());
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    // No Return follows, so the typed time is still an unfinished edit when the page goes.
    QTest::keyClicks(start, "00:00:09,000");
    // The page is destroyed while the start-time field still has the focus and its unfinished
    // edit.
    page.reset();
    // The field was destroyed along with the page.
    QVERIFY(!start);
}

QUILLCAST_TEST_MAIN(TstSrtPage)
#include "tst_srtpage.moc"
