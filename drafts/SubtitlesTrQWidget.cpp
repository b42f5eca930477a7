/*
 * Shows one row per entry of the chosen editor's draft index and opens a draft in a translation
 * page stacked over the list. getDraftList parses the index into `drafts` and builds the matching
 * rows. toTranslationVC reads the chosen entry's draft and hands the page a pointer into `drafts`,
 * so the entries must stay in place while a page is open. Reload clears both and loads again
 * through a single-shot timer. The page's return signal removes the page from the stack and
 * deletes it later.
 */
#include "SubtitlesTrQWidget.h"

#include "JianyingDraftListCell.h"
#include "ToTranslationVC.h"
#include "ui_SubtitlesTrQWidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

constexpr int kReloadDelayMs = 300;

// Subfolder of the Movies folder for each editor. An unknown value gives empty text, and the path
// then skips that level.
QString editorFolder(int source)
{
    switch (source) {
    case SubtitlesTrQWidget::JianyingPro:
        return QStringLiteral("JianyingPro");
    case SubtitlesTrQWidget::CapCut:
        return QStringLiteral("CapCut");
    default:
        return QString();
    }
}

} // namespace

SubtitlesTrQWidget::SubtitlesTrQWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SubtitlesTrQWidget)
{
    ui->setupUi(this);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setTimerType(Qt::PreciseTimer);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &SubtitlesTrQWidget::getDraftList);

    // The first load runs inside the constructor, so a missing or broken index shows its warning
    // while the widget is still being built.
    getDraftList();

    connect(ui->listWidget, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openDoubleClickedDraft(item); });
    connect(ui->reload_pushButton, &QPushButton::clicked, this, [this] { reloadDraftList(); });
    connect(ui->to_translation_pushButton, &QPushButton::clicked, this, [this] { openSelectedDraft(); });
    connect(ui->source_buttonGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { selectDraftSource(button); });
}

SubtitlesTrQWidget::~SubtitlesTrQWidget()
{
    // A draft page points into `drafts`: it goes before the entries do, also one that
    // has returned and waits for its deferred deletion.
    qDeleteAll(ui->stackedWidget->findChildren<ToTranslationVC*>(Qt::FindDirectChildrenOnly));
    delete ui;
}

void SubtitlesTrQWidget::getDraftList()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString folder = editorFolder(source);
    if (!folder.isEmpty())
        path = QDir(path).filePath(folder);
    // For JianyingPro this gives <Movies>/JianyingPro/User
    // Data/Projects/com.lveditor.draft/root_meta_info.json.
    path = QDir(path).filePath(QStringLiteral("User Data/Projects/com.lveditor.draft/root_meta_info.json"));
    qDebug() << "Running on macOS";

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "无法打开文件:" << path;
        QMessageBox::warning(this, tr("文件不存在"), tr("不能正常加载草稿文件!请联系作者\n无法打开文件:") + path,
                             QMessageBox::Ok);
        // On either failure the list is left as it was; after a reload it is already empty.
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (document.isNull() || !document.isObject()) {
        qDebug() << "无法解析 JSON 数据:" << path;
        QMessageBox::warning(this, tr("无法解析 JSON 数据"), tr("不能正常加载草稿文件!请联系作者\n无法解析数据:") + path,
                             QMessageBox::Ok);
        return;
    }

    // The list and the entries are refilled together, so that row i always shows entry i.
    clearDraftList();
    const QJsonArray store = document.object().value(QLatin1String("all_draft_store")).toArray();
    drafts.reserve(store.size());
    for (const QJsonValue& value : store) {
        DraftsInfo entry;
        // A non-object element becomes an empty object, so its row still appears, with empty text
        // and zeros.
        entry.setFromJson(value.toObject());
        drafts.append(entry);

        auto* item = new QListWidgetItem;
        // The cell copies what it shows, so pointing it at the loop's local entry is enough.
        auto* cell = new JianyingDraftListCell(&entry);
        item->setData(Qt::SizeHintRole, cell->size());
        ui->listWidget->addItem(item);
        ui->listWidget->setItemWidget(item, cell);
    }
    // Selecting row 0 lets the translate button work without clicking a row first.
    if (!drafts.isEmpty())
        ui->listWidget->setCurrentRow(0);
}

void SubtitlesTrQWidget::toTranslationVC(int index)
{
    if (index < 0 || index >= drafts.size())
        return;
    auto* page = new ToTranslationVC;
    DraftsInfo& entry = drafts[index];
    // readDraft reads the file only the first time. Reopening the same entry reuses what was read,
    // translations included.
    if (!entry.readDraft()) {
        // An unreadable or broken draft would otherwise look like one without subtitles.
        QMessageBox::warning(this, QStringLiteral("读取草稿失败"),
                             QStringLiteral("无法读取草稿的字幕!\n") + entry.errorString, QMessageBox::Ok);
    }
    // The page keeps this entry's address, which is why `drafts` must not change while the page is
    // open. The page opens even when the read above failed.
    page->setDraft(&entry);
    connect(page, &ToTranslationVC::returnToList, this, [this] { closeTranslationPage(); });
    ui->stackedWidget->addWidget(page);
    ui->stackedWidget->setCurrentWidget(page);
}

void SubtitlesTrQWidget::openDoubleClickedDraft(QListWidgetItem* item)
{
    // row() gives -1 for an item that is not in the list, and the range check ignores it.
    toTranslationVC(ui->listWidget->row(item));
}

void SubtitlesTrQWidget::reloadDraftList()
{
    // Discards every read draft with its unwritten translations (the page's hint says so).
    clearDraftList();
    // The list stays empty during the 300 ms wait; another click in that time restarts the wait.
    m_reloadTimer.start();
}

void SubtitlesTrQWidget::openSelectedDraft()
{
    // currentRow() is -1 when no row is current, which leads to the hint below.
    const int row = ui->listWidget->currentRow();
    if (row >= 0) {
        toTranslationVC(row);
        return;
    }
    QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先选中需要翻译的草稿!\n或者双击需要翻译的草稿"),
                         QMessageBox::Ok);
}

void SubtitlesTrQWidget::selectDraftSource(QAbstractButton* button)
{
    if (!button || !button->isCheckable())
        return;
    const QString name = button->objectName();
    // Any other name leaves the source as it was. The list is not reloaded here: the new editor's
    // drafts appear at the next load.
    if (name == QLatin1String("JianyingPro_radioButton"))
        source = JianyingPro;
    else if (name == QLatin1String("CapCut_radioButton"))
        source = CapCut;
    qDebug() << "Selected option:" << button->text();
}

void SubtitlesTrQWidget::closeTranslationPage()
{
    QWidget* page = ui->stackedWidget->currentWidget();
    // The list page itself is never removed.
    if (!page || page == ui->page)
        return;
    ui->stackedWidget->removeWidget(page);
    // The page is inside its own button's click: it is deleted once that has returned.
    page->deleteLater();
}

void SubtitlesTrQWidget::clearDraftList()
{
    ui->listWidget->clear();
    drafts.clear();
}
