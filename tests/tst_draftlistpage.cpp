/*
 * Tests the draft list page (SubtitlesTrQWidget), its row cell (JianyingDraftListCell), and the
 * free functions formatSize, formatDuration and formatTimestamp that fill the row labels.
 * initTestCase sets a +14 hour zone and starts the test account. Before each case, init logs in,
 * installs a three-draft JianyingPro index and a two-draft CapCut index, and creates a new
 * ModalDriver that answers message boxes. A case arms the driver with accept() before the action
 * that raises a box, then reads back what the driver saw. Rows are checked through named child
 * widgets and compared with page.draftEntries(), so the shown list and the entry list stay in
 * step.
 */
#include "QuillcastTestMain.h"

#include "DraftIndexFiles.h"
#include "DraftPageSteps.h"
#include "DraftTestFiles.h"
#include "JianyingDraftListCell.h"
#include "LocalApiServer.h"
#include "TestAccount.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "SubtitlesTrQWidget.h"
#include "TextFormatCheck.h"
#include "ToTranslationVC.h"
#include "UserModule.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace DraftPageSteps;

namespace {

// Editor names passed to DraftIndexFiles to pick which editor's index and draft folders a call
// works on.
const QString kJianying = QStringLiteral("JianyingPro");
const QString kCapCut = QStringLiteral("CapCut");

// An index with one installed copy of the page fixture per name.
bool installIndex(const QString& editor, const QStringList& names)
{
    // Entries go into the index in the order of names, and the list tests depend on that order.
    // Only the result of writing the index is returned; the results of the installs are not
    // checked.
    QJsonArray entries;
    for (const QString& name : names)
        entries.append(DraftIndexFiles::installDraft(editor, name));
    return DraftIndexFiles::writeIndex(editor, entries);
}

QListWidget* listOf(SubtitlesTrQWidget& page)
{
    // Widgets in these tests are found by object name; a missing name gives null, which callers
    // dereference.
    return page.findChild<QListWidget*>("listWidget");
}

QStackedWidget* stackOf(SubtitlesTrQWidget& page)
{
    return page.findChild<QStackedWidget*>("stackedWidget");
}

// The names the rows show, and the names of the entries, in order.
QStringList rowNames(SubtitlesTrQWidget& page)
{
    // Reads each row's name_label, so this reports what the cells display. entryNames reports the
    // page's entry data, and comparing the two checks that row n shows entry n.
    QListWidget* list = listOf(page);
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->itemWidget(list->item(row))->findChild<QLabel*>("name_label")->text();
    return names;
}

QStringList entryNames(const SubtitlesTrQWidget& page)
{
    QStringList names;
    for (const DraftsInfo& entry : page.draftEntries())
        names << entry.draft_name;
    return names;
}

// As the window system delivers it: a click, then the double-click event of the second press.
void doubleClickRow(SubtitlesTrQWidget& page, int row)
{
    // The centre of the item's visual rectangle, in viewport coordinates, is only meaningful once
    // the page is shown and laid out. For that reason callers wait for the window to be exposed
    // first.
    QListWidget* list = listOf(page);
    const QPoint centre = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

ToTranslationVC* openPage(SubtitlesTrQWidget& page)
{
    // Gives null when the stack's current widget is not a ToTranslationVC, so a case can check
    // whether a draft page is open.
    return qobject_cast<ToTranslationVC*>(stackOf(page)->currentWidget());
}

// A cover: green at both ends of its longer side, red across its middle.
QString makeCover(const QString& folder, const QSize& size, const char* format)
{
    // Worked number for 1920x1080: edge = 1920*5/24 = 400, so red spans x 400..1520. Scaled to a
    // 120 px thumbnail, that becomes green 0..25 and red 25..95. The middle 60 px (30..90) shown
    // by the 60x60 label is therefore all red. A 48x48 square gives edge 10, which is again 25 at
    // 120.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    if (size.width() >= size.height()) {
        const int edge = size.width() * 5 / 24;
        painter.fillRect(QRect(edge, 0, size.width() - 2 * edge, size.height()), Qt::red);
    } else {
        const int edge = size.height() * 5 / 24;
        painter.fillRect(QRect(0, edge, size.width(), size.height() - 2 * edge), Qt::red);
    }
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("cover_%1x%2.%3")
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(QString::fromLatin1(format).toLower()));
    // An empty path means the save failed.
    return image.save(path, format) ? path : QString();
}

bool isRed(QRgb pixel)
{
    // The thresholds are loose so that JPEG compression and scaling blur still count as red.
    return qRed(pixel) > 200 && qGreen(pixel) < 60;
}

// The zone the date cases run in, fourteen hours east of UTC with no summer time, so that
// a date taken in UTC differs from the local one. A POSIX rule needs no zone database.
constexpr char kLocalZone[] = "<+14>-14";
// Has to agree with kLocalZone: in POSIX notation "-14" means fourteen hours ahead of UTC.
constexpr qint64 kZoneOffsetSeconds = 14 * 3600;

// The instant whose wall-clock time in that zone is the one given, worked out from UTC
// so that it does not go through the local-time conversion under test.
qint64 localMicroseconds(int year, int month, int day, int hour, int minute)
{
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    // The zone is ahead of UTC, so the offset is subtracted. For example, 12:00 local on 7 March
    // is 22:00 UTC on 6 March.
    return (utc.toSecsSinceEpoch() - kZoneOffsetSeconds) * 1000000;
}

} // namespace

class TstDraftListPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formatSize_data();
    void formatSize();
    void formatDuration_data();
    void formatDuration();
    void formatTimestamp_data();
    void formatTimestamp();
    void coverThumbnail_data();
    void coverThumbnail();
    void rowShowsEntry();
    void draftNameShownAsWritten();

    void listsDraftsInIndexOrder();
    void editorChoiceTakesEffectAtReload();
    void unreadableIndex_data();
    void unreadableIndex();
    void reloadClickedTwiceLoadsOnce();
    void openWithoutSelectionWarns();
    void doubleClickOpensEntryAndReturnDeletesPage();
    void unreadableDraftShowsItsError_data();
    void unreadableDraftShowsItsError();
    void wholeDraftRoadFromMainWindow();

private:

    // Started once for the run and logged in again before each case. Its server records requests,
    // and one case counts the translation requests.
    TestAccount m_account { QStringLiteral("list@quillcast.example"), QStringLiteral("secret-pass") };
    // Recreated in init for each case, parented to the test object, and passed to
    // ModalDriver::discard in cleanup.
    ModalDriver* m_driver = nullptr;
    // Holds the generated covers. It lives as long as the test object, so paths made in _data
    // functions still exist when their rows run.
    QTemporaryDir m_out;
};

void TstDraftListPage::initTestCase()
{
    // Set before any case runs, so every local-date conversion in the run uses the +14 zone.
    qputenv("TZ", kLocalZone);
    QVERIFY(m_account.start());
}

void TstDraftListPage::init()
{
    // Cleared so that request counts, such as the one in
    // doubleClickOpensEntryAndReturnDeletesPage, cover only the current case.
    m_account.server.clearRequests();
    m_driver = new ModalDriver(this);
    QVERIFY(m_account.logIn());
    // Written again for each case, so a case that rewrites or removes an index cannot affect the
    // next one.
    QVERIFY(installIndex(kJianying, { "First", "Second", "Third" }));
    QVERIFY(installIndex(kCapCut, { "Cap one", "Cap two" }));
}

void TstDraftListPage::cleanup()
{
    // Each case must end with ModalDriver::discard returning 0 for its driver.
    QCOMPARE(ModalDriver::discard(m_driver), 0);
}

void TstDraftListPage::formatSize_data()
{
    // Under 1024 the value is printed as whole bytes; from 1024 upward it is divided by 1024 with
    // two decimals. For example, 1048575/1024 = 1023.999 rounds to "1024.00 KB" instead of moving
    // to MB. GB is the largest unit, so 2048 GB stays in GB.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("largest bytes") << qint64(1023) << "1023 B";
    QTest::newRow("one kilobyte") << qint64(1024) << "1.00 KB";
    QTest::newRow("one and a half") << qint64(1536) << "1.50 KB";
    QTest::newRow("largest kilobytes") << qint64(1048575) << "1024.00 KB";
    QTest::newRow("one megabyte") << qint64(1048576) << "1.00 MB";
    QTest::newRow("draft size") << qint64(73400320) << "70.00 MB";
    QTest::newRow("one gigabyte") << qint64(1073741824) << "1.00 GB";
    QTest::newRow("thousands of gigabytes") << qint64(1073741824) * 2048 << "2048.00 GB";
    QTest::newRow("negative") << qint64(-5) << "-5 B";
}

void TstDraftListPage::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatSize(bytes), text);
}

void TstDraftListPage::formatDuration_data()
{
    // Whole seconds are printed as hh:mm:ss, with fractions dropped and hours wrapped at 24. For
    // example, 90000 s = 25 h gives 01:00:00.
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("a minute and a bit") << qint64(61500000) << "00:01:01";
    QTest::newRow("just under an hour") << qint64(3599999999) << "00:59:59";
    QTest::newRow("25 hours wrap") << qint64(90000000000) << "01:00:00";
    // 3,000,000,000 s is past a 32-bit int. It equals 34722 days plus 19,200 s (5:20:00), and
    // adding 61 s gives 05:21:01.
    QTest::newRow("past the int seconds") << qint64(3000000000) * 1000000 + 61000000 << "05:21:01";
    QTest::newRow("under a second") << qint64(999999) << "00:00:00";
}

void TstDraftListPage::formatDuration()
{
    QFETCH(qint64, microseconds);
    QFETCH(QString, text);
    QCOMPARE(::formatDuration(microseconds), text);
}

void TstDraftListPage::formatTimestamp_data()
{
    // The timestamp is shown as MM/dd in the local zone, and the instants are built by
    // localMicroseconds so they do not rely on the conversion under test.
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("7 March at noon") << localMicroseconds(2024, 3, 7, 12, 0) << "03/07";
    // 23:59:59.999999 local is still 31 December, since the last microsecond before the day
    // changes.
    QTest::newRow("just before midnight") << localMicroseconds(2023, 12, 31, 23, 59) + 59999999 << "12/31";
    QTest::newRow("at midnight") << localMicroseconds(2024, 1, 1, 0, 0) << "01/01";
}

void TstDraftListPage::formatTimestamp()
{
    QFETCH(qint64, microseconds);
    QFETCH(QString, text);
    QCOMPARE(::formatTimestamp(microseconds), text);
}

void TstDraftListPage::coverThumbnail_data()
{
    // Thumbnails keep the aspect ratio with the longer side at 120. For example, 1920x1080 gives
    // 120x67.5, stored as 67. The 48x48 square is scaled up to 120x120. The missing, non-image and
    // empty cases give no pixmap.
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("landscape JPEG") << makeCover(m_out.path(), { 1920, 1080 }, "JPG") << QSize(120, 67);
    QTest::newRow("portrait JPEG") << makeCover(m_out.path(), { 1080, 1920 }, "JPG") << QSize(67, 120);
    QTest::newRow("landscape PNG") << makeCover(m_out.path(), { 1920, 1080 }, "PNG") << QSize(120, 67);
    QTest::newRow("small square") << makeCover(m_out.path(), { 48, 48 }, "PNG") << QSize(120, 120);
    QTest::newRow("missing") << m_out.filePath("no-such-cover.jpg") << QSize();
    QTest::newRow("not an image") << DraftTestFiles::fixture("not_json.json") << QSize();
    QTest::newRow("no cover") << QString() << QSize();
}

void TstDraftListPage::coverThumbnail()
{
    QFETCH(QString, cover);
    QFETCH(QSize, thumbnail);
    // Makes sure makeCover wrote its file, while still letting through the deliberately empty and
    // missing cases.
    QVERIFY(cover.isEmpty() || cover.contains("no-such") || QFile::exists(cover));
    DraftsInfo entry;
    entry.draft_cover = cover;
    JianyingDraftListCell cell(&entry);
    auto* image = cell.findChild<QLabel*>("image_label");
    // The label is fixed at 60x60, smaller than any thumbnail, so only part of the thumbnail is
    // visible.
    QCOMPARE(image->size(), QSize(60, 60));
    QCOMPARE(image->text(), QString());
    // Painted, as when the row comes into view.
    const QImage shown = image->grab().toImage();
    // Checked after the grab, which paints the label.
    QCOMPARE(image->pixmap().size(), thumbnail.isValid() ? thumbnail : QSize(0, 0));
    if (thumbnail.isValid()) {
        // The label shows the middle of the thumbnail: red, where the ends of its longer
        // side are green.
        const bool landscape = thumbnail.width() >= thumbnail.height();
        // Label x 2 and 57 fall at thumbnail x 32 and 87, inside the red band 25..95 worked out
        // for makeCover.
        QVERIFY(isRed(shown.pixel(landscape ? QPoint(2, 30) : QPoint(30, 2))));
        QVERIFY(isRed(shown.pixel(landscape ? QPoint(57, 30) : QPoint(30, 57))));
    }
}

void TstDraftListPage::rowShowsEntry()
{
    DraftsInfo entry;
    entry.setFromJson(DraftTestFiles::fixtureJson("root_meta_info.json")["all_draft_store"][0].toObject());
    JianyingDraftListCell cell(&entry);
    // The same 593x63 is checked as the list item's size hint in listsDraftsInIndexOrder. The
    // fixture's first store element holds 73400320 bytes and 10000000 microseconds, which give the
    // expected size and duration text.
    QCOMPARE(cell.size(), QSize(593, 63));
    QCOMPARE(cell.findChild<QLabel*>("name_label")->text(), QString("Trip"));
    QCOMPARE(cell.findChild<QLabel*>("size_label")->text(), QString("70.00 MB"));
    QCOMPARE(cell.findChild<QLabel*>("duration_label")->text(), QString("00:00:10"));
    // 2023-11-14 22:15:23 UTC, already the 15th in the local zone.
    QCOMPARE(cell.findChild<QLabel*>("time_label")->text(), QString("11/15"));
}

// The name comes from the editor's index, which any program may write.
void TstDraftListPage::draftNameShownAsWritten()
{
    DraftsInfo entry;
    // The markup must appear literally. The label text equals the input and is not drawn as rich
    // text, so no image is loaded and no link is shown.
    entry.draft_name = QStringLiteral("<img src='file:///tmp/x.png'><a href='https://elsewhere.example/'>Trip</a>");
    JianyingDraftListCell cell(&entry);
    auto* name = cell.findChild<QLabel*>("name_label");
    QCOMPARE(name->text(), entry.draft_name);
    QVERIFY(!quillcast_test::drawsAsRichText(name));
}

void TstDraftListPage::listsDraftsInIndexOrder()
{
    const QString cover = makeCover(m_out.path(), { 1920, 1080 }, "JPG");
    // Only the second draft gets a cover, which is why the cover check looks at row 1.
    const QJsonArray entries { DraftIndexFiles::installDraft(kJianying, "First"),
                               DraftIndexFiles::installDraft(kJianying, "Second", DraftIndexFiles::pageFixture(), cover),
                               DraftIndexFiles::installDraft(kJianying, "Third") };
    QVERIFY(DraftIndexFiles::writeIndex(kJianying, entries));
    SubtitlesTrQWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListWidget* list = listOf(page);
    // A row in view shows its cover.
    QTRY_COMPARE(list->itemWidget(list->item(1))->findChild<QLabel*>("image_label")->pixmap().size(), QSize(120, 67));
    QCOMPARE(rowNames(page), (QStringList { "First", "Second", "Third" }));
    QCOMPARE(entryNames(page), rowNames(page));
    // Loading selects the first row, and the stack stays on its first page.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->item(1)->sizeHint(), QSize(593, 63));
    QCOMPARE(stackOf(page)->currentIndex(), 0);
    QVERIFY(page.findChild<QRadioButton*>("JianyingPro_radioButton")->isChecked());
    QVERIFY(m_driver->seen.isEmpty());
}

void TstDraftListPage::editorChoiceTakesEffectAtReload()
{
    SubtitlesTrQWidget page;
    page.show();
    auto* capCut = page.findChild<QRadioButton*>("CapCut_radioButton");
    // Clicks a point near the top-left of the radio button, inside its clickable area.
    QTest::mouseClick(capCut, Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(capCut->isChecked());
    // The wait shows that choosing an editor alone does not reload the list.
    QTest::qWait(400);
    QCOMPARE(rowNames(page), (QStringList { "First", "Second", "Third" }));

    QTest::mouseClick(page.findChild<QPushButton*>("reload_pushButton"), Qt::LeftButton);
    // Emptied at once, refilled from the CapCut index a moment later.
    QCOMPARE(listOf(page)->count(), 0);
    QVERIFY(page.draftEntries().isEmpty());
    QTRY_COMPARE(rowNames(page), (QStringList { "Cap one", "Cap two" }));
    QCOMPARE(entryNames(page), rowNames(page));
    QCOMPARE(listOf(page)->currentRow(), 0);

    QTest::mouseClick(page.findChild<QRadioButton*>("JianyingPro_radioButton"), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(page.findChild<QPushButton*>("reload_pushButton"), Qt::LeftButton);
    QTRY_COMPARE(rowNames(page), (QStringList { "First", "Second", "Third" }));
}

void TstDraftListPage::unreadableIndex_data()
{
    // A row with a non-empty title expects one warning box, whose text is textStart followed by
    // the index path.
    QTest::addColumn<QByteArray>("index"); // null: no index file
    QTest::addColumn<QString>("title");    // empty: no box
    QTest::addColumn<QString>("textStart");
    QTest::newRow("missing") << QByteArray() << "文件不存在" << "不能正常加载草稿文件!请联系作者\n无法打开文件:";
    QTest::newRow("not JSON") << QByteArray("{ not json") << "无法解析 JSON 数据"
                              << "不能正常加载草稿文件!请联系作者\n无法解析数据:";
    QTest::newRow("array root") << QByteArray("[1, 2]") << "无法解析 JSON 数据"
                                << "不能正常加载草稿文件!请联系作者\n无法解析数据:";
    // 99999 nested arrays inside the root object make 100,000 levels, too deep for the parser, so
    // this case is reported as unparsable.
    QTest::newRow("nested 100,000 levels")
        << "{\"all_draft_store\":" + DraftTestFiles::nestedArrays(99999) + "}" << "无法解析 JSON 数据"
        << "不能正常加载草稿文件!请联系作者\n无法解析数据:";
    // An index without a usable all_draft_store gives an empty list and no box.
    QTest::newRow("no draft store") << QByteArray(R"({"draft_ids": 3})") << "" << "";
    QTest::newRow("store not an array") << QByteArray(R"({"all_draft_store": {"a": 1}})") << "" << "";
}

void TstDraftListPage::unreadableIndex()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, title);
    QFETCH(QString, textStart);
    if (index.isNull())
        DraftIndexFiles::removeIndex(kJianying);
    else
        QVERIFY(DraftIndexFiles::writeIndex(kJianying, index));
    // The driver is armed only when a box is expected, so an unexpected box finds no answer and
    // fails the case.
    if (!title.isEmpty())
        m_driver->accept();

    // The box comes up while the page is being built.
    SubtitlesTrQWidget page;
    // Returns once every armed answer has been used.
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(listOf(page)->count(), 0);
    QVERIFY(page.draftEntries().isEmpty());
    if (title.isEmpty()) {
        QVERIFY(m_driver->seen.isEmpty());
        return;
    }
    QCOMPARE(m_driver->seen.size(), 1);
    const ModalDriver::SeenBox box = m_driver->seen.first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, textStart + DraftIndexFiles::indexPath(kJianying));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.hasParent);
}

void TstDraftListPage::reloadClickedTwiceLoadsOnce()
{
    SubtitlesTrQWidget page;
    page.show();
    auto* reload = page.findChild<QPushButton*>("reload_pushButton");

    // A second click before the first load restarts the wait: one load, one set of rows.
    QTest::mouseClick(reload, Qt::LeftButton);
    QTest::mouseClick(reload, Qt::LeftButton);
    // Right after the clicks the list is already empty; the load comes later.
    QCOMPARE(listOf(page)->count(), 0);
    QTRY_COMPARE(listOf(page)->count(), 3);
    // Waits past the time a second load would take, then checks that the rows did not appear
    // twice.
    QTest::qWait(400);
    QCOMPARE(rowNames(page), (QStringList { "First", "Second", "Third" }));
    QCOMPARE(entryNames(page), rowNames(page));

    // Counted by what a load shows when there is no index: one box. A second one would
    // find no answer and fail the case.
    DraftIndexFiles::removeIndex(kJianying);
    m_driver->accept();
    QTest::mouseClick(reload, Qt::LeftButton);
    QTest::mouseClick(reload, Qt::LeftButton);
    QTRY_COMPARE(m_driver->seen.size(), 1);
    // Waits again, so a late second box would show up in seen.
    QTest::qWait(500);
    QCOMPARE(m_driver->seen.size(), 1);
    QCOMPARE(listOf(page)->count(), 0);
    QVERIFY(page.draftEntries().isEmpty());
}

void TstDraftListPage::openWithoutSelectionWarns()
{
    // An empty index leaves no row to select.
    QVERIFY(DraftIndexFiles::writeIndex(kJianying, QJsonArray()));
    SubtitlesTrQWidget page;
    page.show();
    m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("to_translation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    QCOMPARE(m_driver->seen.last().title, QString("提示"));
    QCOMPARE(m_driver->seen.last().text, QString("请先选中需要翻译的草稿!\n或者双击需要翻译的草稿"));
    // No draft page was added to the stack.
    QCOMPARE(stackOf(page)->count(), 1);
}

void TstDraftListPage::doubleClickOpensEntryAndReturnDeletesPage()
{
    SubtitlesTrQWidget page;
    // This size keeps row 2 in view, so it can be double-clicked.
    page.resize(683, 682);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    doubleClickRow(page, 2);
    QPointer<ToTranslationVC> opened = openPage(page);
    QVERIFY(opened);
    // The address comparison shows the draft page works on the entry stored in draftEntries, not
    // on a copy.
    QCOMPARE(opened->draftEntry(), &page.draftEntries()[2]);
    QCOMPARE(opened->findChild<QLabel*>("name_label")->text(), QString("Third"));
    QVERIFY(translate(opened, *m_driver));

    QTest::mouseClick(opened->findChild<QPushButton*>("Return_list_pushButton"), Qt::LeftButton);
    QCOMPARE(stackOf(page)->currentIndex(), 0);
    QCOMPARE(stackOf(page)->count(), 1);
    // The returned page is deleted a moment later, so the check polls until the pointer becomes
    // null.
    QTRY_VERIFY(opened.isNull());
    // Returning to the list keeps the row that was opened selected.
    QCOMPARE(listOf(page)->currentRow(), 2);

    // "去翻译" opens the current row; its translations are still there, with no new request.
    QTest::mouseClick(page.findChild<QPushButton*>("to_translation_pushButton"), Qt::LeftButton);
    ToTranslationVC* again = openPage(page);
    QVERIFY(again);
    QCOMPARE(again->draftEntry(), &page.draftEntries()[2]);
    QCOMPARE(rowTexts(again).first(), QString("Hello | [en] Hello"));
    QCOMPARE(m_account.server.requestsTo(LocalApiServer::TranslationPath).size(), 1);
    QCOMPARE(m_driver->seen.size(), 2); // the two boxes of the translation, nothing on reopening
}

void TstDraftListPage::unreadableDraftShowsItsError_data()
{
    QTest::addColumn<QString>("content"); // empty: no content file
    QTest::addColumn<QString>("error");   // %1: the content file's path
    QTest::newRow("missing file") << QString() << "打开错误:无法打开文件:%1";
    QTest::newRow("not JSON") << DraftTestFiles::fixture("not_json.json") << "打开错误:无法解析 JSON 数据:%1";
    QTest::newRow("no text track") << DraftTestFiles::fixture("no_text_track.json") << "错误:没有文字轨道";
}

void TstDraftListPage::unreadableDraftShowsItsError()
{
    QFETCH(QString, content);
    QFETCH(QString, error);
    // An empty content string installs the draft without a content file, as in the "missing file"
    // row.
    const QJsonObject broken = DraftIndexFiles::installDraft(kJianying, "Broken", content);
    QVERIFY(DraftIndexFiles::writeIndex(kJianying, QJsonArray { broken }));
    // The content path from the index entry fills the %1 in the expected error.
    const QString path = broken["draft_json_file"].toString();
    SubtitlesTrQWidget page;
    page.show();

    m_driver->accept();
    QTest::mouseClick(page.findChild<QPushButton*>("to_translation_pushButton"), Qt::LeftButton);
    QVERIFY(m_driver->waitAllAnswered());
    const ModalDriver::SeenBox box = m_driver->seen.last();
    QCOMPARE(box.title, QString("读取草稿失败"));
    QCOMPARE(box.text, "无法读取草稿的字幕!\n" + error.arg(path));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.hasParent);
    // The page then opens, empty.
    ToTranslationVC* opened = openPage(page);
    QVERIFY(opened);
    QCOMPARE(opened->findChild<QLabel*>("name_label")->text(), QString("Broken"));
    QVERIFY(rowTexts(opened).isEmpty());
    // The failed read leaves the entry unread, which is why the next opening tries again.
    QVERIFY(!page.draftEntries()[0].isRead);

    // The entry stays unread: once the file is sound, the next opening reads it.
    QTest::mouseClick(opened->findChild<QPushButton*>("Return_list_pushButton"), Qt::LeftButton);
    // Installs "Broken" again with the default page fixture, so its content file can now be read.
    DraftIndexFiles::installDraft(kJianying, "Broken");
    QTest::mouseClick(page.findChild<QPushButton*>("to_translation_pushButton"), Qt::LeftButton);
    QCOMPARE(rowTexts(openPage(page)).size(), DraftIndexFiles::pageFixtureLines().size());
    // The successful second opening raises no box, so the first warning is still the only one.
    QCOMPARE(m_driver->seen.size(), 1);
}

void TstDraftListPage::wholeDraftRoadFromMainWindow()
{
    // "Second" is installed again, and its content path and first contents are kept for comparing
    // after the write and after the restore.
    const QString content = DraftIndexFiles::installDraft(kJianying, "Second")["draft_json_file"].toString();
    const QJsonObject firstRead = readJson(content);
    // Taken before the write, so exactly one new backup can be counted afterwards.
    const QStringList backupsBefore = DraftIndexFiles::backupFiles();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* page = window.findChild<SubtitlesTrQWidget*>();
    QVERIFY(page && page->isVisible());
    QCOMPARE(rowNames(*page), (QStringList { "First", "Second", "Third" }));
    // The row is selected directly, and the to-translation button opens the current row.
    listOf(*page)->setCurrentRow(1);
    QTest::mouseClick(page->findChild<QPushButton*>("to_translation_pushButton"), Qt::LeftButton);
    ToTranslationVC* draftPage = openPage(*page);
    QVERIFY(draftPage && draftPage->isVisible());
    QCOMPARE(draftPage->findChild<QLabel*>("name_label")->text(), QString("Second"));

    QVERIFY(translate(draftPage, *m_driver));
    QVERIFY(writeDraft(draftPage, *m_driver, "translation_below_radioButton"));
    QCOMPARE(m_driver->seen.last().text, QString("写入完成"));
    const WrittenDraft written = splitWritten(readJson(content), 4, 5);
    QCOMPARE(written.original, firstRead);
    QCOMPARE(written.trackTexts,
             (QList<QStringList> { { "Hello\n[en] Hello", "Good morning\n[en] Good morning", "See you\n[en] See you" },
                                   { "Bye\n[en] Bye" } }));
    const QStringList backups = DraftIndexFiles::backupFiles();
    // Writing adds exactly one backup, named after the draft.
    QCOMPARE(backups.size(), backupsBefore.size() + 1);
    QVERIFY(backups.contains(DraftIndexFiles::backupFolder() + "/Second_draft_content.json"));

    QVERIFY(restoreDraft(draftPage, *m_driver));
    QCOMPARE(m_driver->seen.last().text, QString("恢复写入完成"));
    // Restoring brings back the content exactly as it was first read.
    QCOMPARE(readJson(content), firstRead);
}

QUILLCAST_TEST_MAIN(TstDraftListPage)
#include "tst_draftlistpage.moc"
