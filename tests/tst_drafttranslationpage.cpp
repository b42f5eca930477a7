#include "QuillcastTestMain.h"

#include "Al_Language.h"
#include "DraftIndexFiles.h"
#include "DraftPageSteps.h"
#include "DraftTestFiles.h"
#include "DraftsInfo.h"
#include "FileSizeLimit.h"
#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "TestAccount.h"
#include "ModalDriver.h"
#include "MyTranslate_Language.h"
#include "ReplyGate.h"
#include "SRTCustomItem.h"
#include "SRTQListWidget.h"
#include "SystemReason.h"
#include "SRT_QTextEdit.h"
#include "ToTranslationVC.h"
#include "TranslationPageSteps.h"
#include "UserModule.h"
#include "ui_SRTCustomItem.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cerrno>
#include <memory>

using namespace DraftPageSteps;

using namespace TranslationPageSteps;

namespace {

const QString kEditor = QStringLiteral("JianyingPro");

// The fixture draft has 4 tracks (2 of them source text tracks) and 5 text materials.
constexpr qsizetype kFixtureTracks = 4;
constexpr qsizetype kFixtureMaterials = 5;

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chooses the action with this text in the next popup menu, from the event loop.
void chooseMenuAction(const QString& text)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->deleteLater();
        poll->stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    poll->start();
}

} // namespace

class TstDraftTranslationPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formBeforeAndAfterBinding();
    void writeInEachLayout_data();
    void writeInEachLayout();
    void twoWritesLeaveOneSetOfTracks();
    void restoreAfterWriteGivesJsonAsFirstRead();
    void failedWriteShowsErrorAndKeepsFile_data();
    void failedWriteShowsErrorAndKeepsFile();
    void unreadDraftIsNeitherWrittenNorRestored_data();
    void unreadDraftIsNeitherWrittenNorRestored();
    void targetChangeRebuildsRowsWithoutAddDelete();
    void replyLeavesOutLineEditedMeanwhile_data();
    void replyLeavesOutLineEditedMeanwhile();
    void languageBoxesHoldWhileWaiting();
    void reopenedPageShowsEarlierTranslations();
    void exportThroughMoreMenu();
    void translateBeforeBindingShowsError();
    void returnInAClickedFieldStaysOnItsLine();
    void keyboardFollowsTheHighlightedLine();
    void keyboardLineStaysHighlightedAndInView_data();
    void keyboardLineStaysHighlightedAndInView();
    void typingGoesOnThroughATranslationReply_data();
    void typingGoesOnThroughATranslationReply();
    void seekOnALinePartlyInView();
    void confirmationQuotesTheTextSent();

private:
    // A fresh copy of the fixture draft, read as the list page would read it.
    std::unique_ptr<DraftsInfo> readEntry(const QString& name = QStringLiteral("Trip"));
    // The draft's entry with lines added up to `count`.
    std::unique_ptr<DraftsInfo> readLongEntry(int count);
    // Shows `page` bound to `entry`, as the draft list opens it; false when it never shows.
    static bool showDraft(ToTranslationVC& page, DraftsInfo* entry);

    TestAccount m_account { QStringLiteral("drafts@quillcast.example"), QStringLiteral("secret-pass") };
    ModalDriver* m_driver = nullptr;
    QTemporaryDir m_out;
};

void TstDraftTranslationPage::initTestCase()
{
    QVERIFY(m_account.start());
}

void TstDraftTranslationPage::init()
{
    m_account.server.behave();
    m_account.server.setBalance(m_account.email, 1000);
    m_account.server.clearRequests();
    m_driver = new ModalDriver(this);
    QVERIFY(m_account.logIn());
}

void TstDraftTranslationPage::cleanup()
{
    QCOMPARE(ModalDriver::discard(m_driver), 0);
}

std::unique_ptr<DraftsInfo> TstDraftTranslationPage::readEntry(const QString& name)
{
    auto entry = std::make_unique<DraftsInfo>();
    entry->setFromJson(DraftIndexFiles::installDraft(kEditor, name));
    if (!entry->readDraft())
        qWarning() << entry->errorString;
    return entry;
}

std::unique_ptr<DraftsInfo> TstDraftTranslationPage::readLongEntry(int count)
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    QList<My_video_subItem>& lines = entry->subtitles.subItems;
    while (lines.size() < count) {
        const qint64 start = 10000 + lines.size() * 2000LL;
        lines.append(My_video_subItem(start, start + 1500, QString("Line number %1").arg(lines.size())));
    }
    return entry;
}

bool TstDraftTranslationPage::showDraft(ToTranslationVC& page, DraftsInfo* entry)
{
    page.setDraft(entry);
    page.show();
    return QTest::qWaitForWindowExposed(&page);
}

void TstDraftTranslationPage::formBeforeAndAfterBinding()
{
    ToTranslationVC page;
    auto* name = page.findChild<QLabel*>("name_label");
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    QCOMPARE(name->text(), QString("name"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->maximumWidth(), 150);
    QCOMPARE(name->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(!name->wordWrap());
    // Nothing bound: the boxes stay empty.
    QCOMPARE(target->count(), 0);
    QCOMPARE(page.findChild<QComboBox*>("raw_tr_comboBox")->count(), 0);

    std::unique_ptr<DraftsInfo> entry = readEntry(QStringLiteral("A rather long draft name that does not fit"));
    QVERIFY(entry->subtitles.translate_languages.isEmpty());
    page.setDraft(entry.get());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(page.draftEntry(), entry.get());
    QCOMPARE(name->text(), entry->draft_name);
    QVERIFY(name->width() <= 150);
    // A document without a target gets "en", selected in the box and named by the estimate.
    QCOMPARE(entry->subtitles.translate_languages, QStringList { "en" });
    QCOMPARE(target->currentData().value<Al_Language>().code, QString("en"));
    const QString estimate = page.findChild<QLabel*>("translation_info_label")->text();
    QCOMPARE(estimate, entry->subtitles.getTranslateShowInfo());
    QVERIFY2(estimate.contains(MyTranslate_Language::shared()->get_Al_Language_fromCode("en").zh), qPrintable(estimate));

    QCOMPARE(rowTexts(&page), (QStringList { "Hello | ", "Good morning | ", "See you | ", "Bye | " }));
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QVERIFY(!list->customItemAt(0)->ui->addpushButton->isEnabled());
    QVERIFY(!list->customItemAt(0)->ui->delpushButton->isEnabled());
    QVERIFY(page.findChild<QToolButton*>("more_toolButton")->isVisible());
    QVERIFY(page.findChild<QPushButton*>("recover_pushButton")->isVisible());
}

void TstDraftTranslationPage::writeInEachLayout_data()
{
    QTest::addColumn<QString>("radioButton");
    QTest::addColumn<QStringList>("firstTrack");
    QTest::addColumn<QStringList>("secondTrack");
    QTest::newRow("translation only")
        << "only_translations_radioButton" << QStringList { "[en] Hello", "[en] Good morning", "[en] See you" }
        << QStringList { "[en] Bye" };
    QTest::newRow("translation below")
        << "translation_below_radioButton"
        << QStringList { "Hello\n[en] Hello", "Good morning\n[en] Good morning", "See you\n[en] See you" }
        << QStringList { "Bye\n[en] Bye" };
    QTest::newRow("translation above")
        << "translation_above_radioButton"
        << QStringList { "[en] Hello\nHello", "[en] Good morning\nGood morning", "[en] See you\nSee you" }
        << QStringList { "[en] Bye\nBye" };
}

void TstDraftTranslationPage::writeInEachLayout()
{
    QFETCH(QString, radioButton);
    QFETCH(QStringList, firstTrack);
    QFETCH(QStringList, secondTrack);
    std::unique_ptr<DraftsInfo> entry = readEntry();
    const QString content = entry->draft_json_file;
    const QByteArray before = readBytes(content);
    const QStringList backupsBefore = DraftIndexFiles::backupFiles();

    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));
    QVERIFY(writeDraft(&page, *m_driver, qPrintable(radioButton)));
    QCOMPARE(m_driver->seen.last().text, QString("写入完成"));
    QCOMPARE(m_driver->seen.last().title, QString());
    QVERIFY(!m_driver->seen.last().hasParent);

    // The backup holds the file as it was before the write.
    const QStringList backups = DraftIndexFiles::backupFiles();
    QCOMPARE(backups.size(), backupsBefore.size() + 1);
    QString backup;
    for (const QString& file : backups) {
        if (!backupsBefore.contains(file))
            backup = file;
    }
    QCOMPARE(readBytes(backup), before);

    const WrittenDraft written = splitWritten(readJson(content), kFixtureTracks, kFixtureMaterials);
    QCOMPARE(written.original, QJsonDocument::fromJson(before).object());
    QCOMPARE(written.trackTexts, (QList<QStringList> { firstTrack, secondTrack }));
    // The added track copies its source track and keeps each segment's place in time.
    const QJsonObject source = written.original["tracks"][1].toObject();
    const QJsonObject added = written.addedTracks[0].toObject();
    QCOMPARE(added["type"], source["type"]);
    QCOMPARE(added["flag"], source["flag"]);
    QVERIFY(added["id"] != source["id"]);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(added["segments"][i]["target_timerange"], source["segments"][i]["target_timerange"]);
}

void TstDraftTranslationPage::twoWritesLeaveOneSetOfTracks()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    const QStringList backupsBefore = DraftIndexFiles::backupFiles();
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));
    QVERIFY(writeDraft(&page, *m_driver));
    const QByteArray afterFirst = readBytes(entry->draft_json_file);
    QVERIFY(writeDraft(&page, *m_driver, "translation_below_radioButton"));

    const WrittenDraft written = splitWritten(readJson(entry->draft_json_file), kFixtureTracks, kFixtureMaterials);
    QCOMPARE(written.addedTracks.size(), 2);
    QCOMPARE(written.addedMaterials.size(), 4);
    QCOMPARE(written.trackTexts[1], QStringList { "Bye\n[en] Bye" });
    // Each write made its own backup; the second one holds the first write.
    const QStringList backups = DraftIndexFiles::backupFiles();
    QCOMPARE(backups.size(), backupsBefore.size() + 2);
    bool secondBackupHoldsFirstWrite = false;
    for (const QString& file : backups)
        secondBackupHoldsFirstWrite |= !backupsBefore.contains(file) && readBytes(file) == afterFirst;
    QVERIFY(secondBackupHoldsFirstWrite);
}

void TstDraftTranslationPage::restoreAfterWriteGivesJsonAsFirstRead()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    const QJsonObject firstRead = readJson(entry->draft_json_file);
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));
    QVERIFY(writeDraft(&page, *m_driver, "translation_above_radioButton"));
    QVERIFY(readJson(entry->draft_json_file) != firstRead);
    const qsizetype backups = DraftIndexFiles::backupFiles().size();

    QVERIFY(restoreDraft(&page, *m_driver));
    QCOMPARE(m_driver->seen.last().text, QString("恢复写入完成"));
    QCOMPARE(m_driver->seen.last().title, QString());
    QCOMPARE(readJson(entry->draft_json_file), firstRead);
    // A restore makes no backup.
    QCOMPARE(DraftIndexFiles::backupFiles().size(), backups);
}

void TstDraftTranslationPage::failedWriteShowsErrorAndKeepsFile_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<int>("roomBeyondFile");
    // The write's backup (a copy of the file) fits; the longer new content does not.
    QTest::newRow("write") << "saveDraft_pushButton" << "写入失败" << 200;
    QTest::newRow("restore") << "recover_pushButton" << "恢复写入失败" << -1;
}

void TstDraftTranslationPage::failedWriteShowsErrorAndKeepsFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(QString, button);
    QFETCH(QString, textStart);
    QFETCH(int, roomBeyondFile);
    // The path, in the box's text, must not be read as markup.
    std::unique_ptr<DraftsInfo> entry = readEntry(QStringLiteral("<b>Trip"));
    const QString content = entry->draft_json_file;
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));

    const QByteArray before = readBytes(content);
    {
        // A full disk: unlike a read-only file, it also stops root.
        FileSizeLimit limit(roomBeyondFile < 0 ? 100 : before.size() + roomBeyondFile);
        m_driver->accept();
        QTest::mouseClick(page.findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(m_driver->waitAllAnswered());
    }
    const ModalDriver::SeenBox box = m_driver->seen.last();
    QCOMPARE(box.title, QString("失败"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.hasParent);
    QCOMPARE(box.text, textStart + entry->draft.errorString);
    QCOMPARE(box.text, textStart + "无法保存文件:" + content + "\n" + quillcast_test::systemReason(EFBIG));
    QVERIFY(!box.richText);
    QCOMPARE(readBytes(content), before);
    QCOMPARE(QDir(QFileInfo(content).path()).entryList(QDir::Files | QDir::Hidden), QStringList { "draft_content.json" });
#endif
}

void TstDraftTranslationPage::unreadDraftIsNeitherWrittenNorRestored_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("textStart");
    const QString notJson = DraftTestFiles::fixture("not_json.json");
    const QString noTextTrack = DraftTestFiles::fixture("no_text_track.json");
    QTest::newRow("not JSON, write") << notJson << false << "写入失败";
    QTest::newRow("not JSON, restore") << notJson << true << "恢复写入失败";
    QTest::newRow("no text track, write") << noTextTrack << false << "写入失败";
    QTest::newRow("no text track, restore") << noTextTrack << true << "恢复写入失败";
}

// The list page opens a draft whose subtitles could not be read, after its warning; the
// page then has nothing of the draft's to write.
void TstDraftTranslationPage::unreadDraftIsNeitherWrittenNorRestored()
{
    QFETCH(QString, content);
    QFETCH(bool, restore);
    QFETCH(QString, textStart);
    DraftsInfo entry;
    entry.setFromJson(DraftIndexFiles::installDraft(kEditor, QStringLiteral("Broken"), content));
    QVERIFY(!entry.readDraft());
    const QByteArray before = readBytes(entry.draft_json_file);
    QVERIFY(!before.isEmpty());
    const QStringList backupsBefore = DraftIndexFiles::backupFiles();
    ToTranslationVC page;
    page.setDraft(&entry);
    page.show();

    QVERIFY(restore ? restoreDraft(&page, *m_driver) : writeDraft(&page, *m_driver));
    QCOMPARE(m_driver->seen.last().title, QString("失败"));
    QCOMPARE(m_driver->seen.last().icon, QMessageBox::Warning);
    QCOMPARE(m_driver->seen.last().text, textStart + entry.errorString);
    QCOMPARE(readBytes(entry.draft_json_file), before);
    QCOMPARE(DraftIndexFiles::backupFiles(), backupsBefore);
}

void TstDraftTranslationPage::targetChangeRebuildsRowsWithoutAddDelete()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));
    QCOMPARE(rowTexts(&page).first(), QString("Hello | [en] Hello"));

    auto* target = page.findChild<QComboBox*>("target_comboBox");
    target->setCurrentIndex(2); // "ja": no translation yet
    QCOMPARE(entry->subtitles.translate_languages.first(), QString("ja"));
    QCOMPARE(rowTexts(&page), (QStringList { "Hello | ", "Good morning | ", "See you | ", "Bye | " }));
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    for (int row = 0; row < list->count(); ++row) {
        QVERIFY(!list->customItemAt(row)->ui->addpushButton->isEnabled());
        QVERIFY(!list->customItemAt(row)->ui->delpushButton->isEnabled());
    }
    // The texts stay editable, straight into the entry's document.
    auto* edit = list->customItemAt(1)->findChild<SRT_QTextEdit*>("textEdit");
    QVERIFY(!edit->isReadOnly());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Good evening");
    QCOMPARE(entry->subtitles.subItems[1].rawText, QString("Good evening"));

    target->setCurrentIndex(1); // back to "en": its translations show again
    QCOMPARE(rowTexts(&page).first(), QString("Hello | [en] Hello"));
}

void TstDraftTranslationPage::replyLeavesOutLineEditedMeanwhile_data()
{
    QTest::addColumn<QString>("field"); // of the second row, typed into while the request is under way
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("firstTrack"); // as written afterwards, translation only

    QTest::newRow("text edited")
        << "textEdit" << "Good evening"
        << QStringList { "Hello | [en] Hello", "Good evening | ", "See you | [en] See you", "Bye | [en] Bye" }
        << "翻译成功请求完成\n1 条字幕的译文未保存：翻译期间原文已被修改"
        << QStringList { "[en] Hello", "", "[en] See you" };
    QTest::newRow("translation typed")
        << "textEdit_2" << "my own translation"
        << QStringList { "Hello | [en] Hello", "Good morning | my own translation", "See you | [en] See you",
                         "Bye | [en] Bye" }
        << "翻译成功请求完成\n1 条字幕保留了翻译期间输入的译文"
        << QStringList { "[en] Hello", "my own translation", "[en] See you" };
}

// The entry's line keeps what was typed while the request was under way: the reply neither
// puts the translation of a replaced text beside the new one nor overwrites a typed
// translation, and the draft is written with what the page shows.
void TstDraftTranslationPage::replyLeavesOutLineEditedMeanwhile()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QFETCH(QString, notice);
    QFETCH(QStringList, firstTrack);
    std::unique_ptr<DraftsInfo> entry = readEntry();
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    ReplyGate reply(m_account.server, LocalApiServer::TranslationPath);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());

    auto* edit = page.findChild<SRTQListWidget*>("srt_widget")->customItemAt(1)->findChild<SRT_QTextEdit*>(field);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    m_driver->accept();
    reply.open();
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(rowTexts(&page), rows);
    QCOMPARE(m_driver->seen.last().text, notice);

    QVERIFY(writeDraft(&page, *m_driver));
    QCOMPARE(m_driver->seen.last().text, QString("写入完成"));
    const WrittenDraft written = splitWritten(readJson(entry->draft_json_file), kFixtureTracks, kFixtureMaterials);
    QCOMPARE(written.trackTexts.value(0), firstTrack);
}

// A target chosen while the request is under way would hide the reply, and a write would
// then put empty texts into the draft: the boxes keep the choice the request was made with.
void TstDraftTranslationPage::languageBoxesHoldWhileWaiting()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    ReplyGate reply(m_account.server, LocalApiServer::TranslationPath);
    m_driver->clickButton("去翻译");
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());

    QTest::keyClick(target, Qt::Key_Down); // "ja" after "en"
    QTest::keyClick(page.findChild<QComboBox*>("raw_tr_comboBox"), Qt::Key_Down);
    QCOMPARE(target->currentData().value<Al_Language>().code, QString("en"));
    QCOMPARE(entry->subtitles.translate_languages, QStringList { "en" });
    QCOMPARE(entry->subtitles.sourceLanguage, QString("auto"));
    m_driver->accept();
    reply.open();
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.last().text, QString("翻译成功请求完成"));

    QVERIFY(writeDraft(&page, *m_driver));
    QCOMPARE(m_driver->seen.last().text, QString("写入完成"));
    const WrittenDraft written = splitWritten(readJson(entry->draft_json_file), kFixtureTracks, kFixtureMaterials);
    QCOMPARE(written.trackTexts, (QList<QStringList> { { "[en] Hello", "[en] Good morning", "[en] See you" }, { "[en] Bye" } }));
    QVERIFY(target->isEnabled());
}

void TstDraftTranslationPage::reopenedPageShowsEarlierTranslations()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    {
        ToTranslationVC page;
        page.setDraft(entry.get());
        page.show();
        QVERIFY(translate(&page, *m_driver));
        page.findChild<QComboBox*>("raw_tr_comboBox")->setCurrentIndex(2); // "en"
    }
    QCOMPARE(m_account.server.requestsTo(LocalApiServer::TranslationPath).size(), 1);

    ToTranslationVC again;
    again.setDraft(entry.get());
    again.show();
    QCOMPARE(rowTexts(&again),
             (QStringList { "Hello | [en] Hello", "Good morning | [en] Good morning", "See you | [en] See you",
                            "Bye | [en] Bye" }));
    QCOMPARE(again.findChild<QComboBox*>("raw_tr_comboBox")->currentData().value<Al_Language>().code, QString("en"));
    QVERIFY(quillcast_test::sendLaterRequest(UserModule::instance(), m_account.server));
    QCOMPARE(m_account.server.requestsTo(LocalApiServer::TranslationPath).size(), 1);
}

void TstDraftTranslationPage::exportThroughMoreMenu()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    ToTranslationVC page;
    page.setDraft(entry.get());
    page.show();
    QVERIFY(translate(&page, *m_driver));
    QTest::mouseClick(page.findChild<QRadioButton*>("translation_below_radioButton"), Qt::LeftButton, {}, QPoint(6, 6));

    const QString path = m_out.filePath("exported.srt");
    chooseMenuAction("导出srt字幕");
    m_driver->chooseFile(path);
    QTest::mouseClick(page.findChild<QToolButton*>("more_toolButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(QString::fromUtf8(readBytes(path)),
             QString("1\n00:00:00,000 --> 00:00:01,000\nHello\n[en] Hello\n\n"
                     "2\n00:00:01,000 --> 00:00:02,500\nGood morning\n[en] Good morning\n\n"
                     "3\n00:00:03,000 --> 00:00:04,000\nSee you\n[en] See you\n\n"
                     "4\n00:00:04,500 --> 00:00:06,000\nBye\n[en] Bye\n\n"));
}

void TstDraftTranslationPage::translateBeforeBindingShowsError()
{
    ToTranslationVC page;
    page.show();
    m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("to_WebTranslation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.last().title, QString("错误!"));
    QCOMPARE(m_driver->seen.last().text, QString("错误!没有处理对象"));
}

// Scrolled to line 150 of a long draft, the user clicks into its start time, types a time
// and presses Return: the time is stored, and the keys carry on in this line's text, in view.
void TstDraftTranslationPage::returnInAClickedFieldStaysOnItsLine()
{
    std::unique_ptr<DraftsInfo> entry = readLongEntry(240);
    QList<My_video_subItem>& lines = entry->subtitles.subItems;
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QCOMPARE(list->count(), 240);
    QCOMPARE(list->currentRow(), 0);
    const int scrolledTo = typeStartTimeAndReturn(list, 150, "00:08:00,000");
    QScrollBar* bar = list->verticalScrollBar();
    QCOMPARE(lines[150].startMs, 480000);
    auto* text = list->customItemAt(150)->findChild<SRT_QTextEdit*>("textEdit");
    QCOMPARE(QApplication::focusWidget(), text);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(bar->value(), scrolledTo);

    // Control+Up from this line's text, Down from its end time: on from this line. The add
    // and delete buttons of the draft page are off; a click on one selects its line all the same.
    QTest::keyClick(text, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 149);
    clickInto(list->customItemAt(150)->ui->delpushButton);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(lines.size(), 240);
    auto* end = list->customItemAt(151)->findChild<QLineEdit*>("lineEdit_2");
    clickInto(end);
    QCOMPARE(list->currentRow(), 151);
    QTest::keyClick(end, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 150);
    QCOMPARE(QApplication::focusWidget(), list->customItemAt(150)->findChild<QLineEdit*>("lineEdit_2"));
    QVERIFY(qAbs(bar->value() - scrolledTo) <= 1);
    QCOMPARE(lines[0].startMs, 0);
}

// Tab (past the draft page's disabled add and delete) and Down carry the keyboard into the
// next lines: what the user types goes into the highlighted line.
void TstDraftTranslationPage::keyboardFollowsTheHighlightedLine()
{
    std::unique_ptr<DraftsInfo> entry = readLongEntry(240);
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    typeAfterTabAndDown(page.findChild<SRTQListWidget*>("srt_widget"), entry->subtitles.subItems);
}

void TstDraftTranslationPage::keyboardLineStaysHighlightedAndInView_data()
{
    QTest::addColumn<QString>("route");
    for (const char* route : { "cut text", "cut end time", "Down while pressed", "box takes the release", "Down on seek",
             "refused end time" })
        QTest::newRow(route) << QString::fromLatin1(route);
}

// Whichever way the user goes between the lines of a long draft, the line with the keyboard is
// the highlighted one, in view, and what is typed goes into it.
void TstDraftTranslationPage::keyboardLineStaysHighlightedAndInView()
{
    QFETCH(QString, route);
    std::unique_ptr<DraftsInfo> entry = readLongEntry(240);
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    followRoute(page.findChild<SRTQListWidget*>("srt_widget"), entry->subtitles.subItems, route, m_driver);
}

void TstDraftTranslationPage::typingGoesOnThroughATranslationReply_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("source text") << "textEdit";
    QTest::newRow("end time being typed") << "lineEdit_2";
}

// A translation's reply rebuilds the rows while the user types in a line: the typing goes on.
void TstDraftTranslationPage::typingGoesOnThroughATranslationReply()
{
    QFETCH(QString, fieldName);
    std::unique_ptr<DraftsInfo> entry = readLongEntry(240);
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    typeThroughATranslationReply(&page, *m_driver, m_account.server, entry->subtitles.subItems, qPrintable(fieldName));
}

// The seek button of the line that the list's bottom edge cuts sends its seek when clicked.
void TstDraftTranslationPage::seekOnALinePartlyInView()
{
    std::unique_ptr<DraftsInfo> entry = readLongEntry(240);
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    QSignalSpy seeks(list, &SRTQListWidget::setVideoPosition);
    const int cut = clickAButtonOfTheCutRow(list, "seektoolButton");
    QVERIFY(cut > 150);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toLongLong(), entry->subtitles.subItems.at(cut).startMs);
}

// A line of the draft made 560 characters long and translated at once: the box gives the
// count and points of the text sent, which is what the service charges; the label follows.
void TstDraftTranslationPage::confirmationQuotesTheTextSent()
{
    std::unique_ptr<DraftsInfo> entry = readEntry();
    ToTranslationVC page;
    QVERIFY(showDraft(page, entry.get()));
    auto* label = page.findChild<QLabel*>("translation_info_label");
    // "Hello", "Good morning", "See you", "Bye", each with a marker of 12.
    QCOMPARE(label->text(), estimate(75));

    auto* list = page.findChild<SRTQListWidget*>("srt_widget");
    auto* text = list->customItemAt(1)->findChild<SRT_QTextEdit*>("textEdit");
    clickInto(text);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QString("abcdefghij").repeated(56));
    const int balanceBefore = m_account.server.balance(m_account.email);
    QVERIFY(translate(&page, *m_driver));

    QCOMPARE(m_driver->seen.size(), 2);
    QCOMPARE(m_driver->seen[0].text, "本功能将消耗积分\n\n " + estimate(75 - 12 + 560));
    QCOMPARE(m_driver->seen[1].text, QString("翻译成功请求完成"));
    const auto sent = m_account.server.requestsTo(LocalApiServer::TranslationPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(countOfSent(sent[0].json().value("source_text").toObject()), 623);
    QCOMPARE(balanceBefore - m_account.server.balance(m_account.email), 6);
    QCOMPARE(label->text(), estimate(623));

    // Once the typing pauses, the label follows without a box. The reply rebuilt the rows.
    text = list->customItemAt(1)->findChild<SRT_QTextEdit*>("textEdit");
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QString("z").repeated(77));
    QTRY_COMPARE(label->text(), estimate(700));
}

QUILLCAST_TEST_MAIN(TstDraftTranslationPage)
#include "tst_drafttranslationpage.moc"
