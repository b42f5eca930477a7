#include "PointForm.h"

#include "PointCellForm.h"
#include "UserModule.h"
#include "ui_PointCellForm.h"
#include "ui_PointForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QListWidget>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QTimer>

PointForm::PointForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PointForm)
{
    ui->setupUi(this);
    ui->failure_label->hide();
    m_userModule = UserModule::instance(nullptr);

    connect(m_userModule, &UserModule::getPointFailure, this, [this](const QString& message) { onPointFailure(message); });
    connect(m_userModule, &UserModule::getPointSuccess, this, [this](const QJsonObject& data) { onPointBalance(data); });
    connect(ui->listWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { onScrollValueChanged(value); });
    connect(m_userModule, &UserModule::getPointLogFailure, this, [this](const QString& message) { onPointLogFailure(message); });
    connect(m_userModule, &UserModule::getPointLogSuccess, this, [this](const QJsonObject& data) { appendPointLogPage(data); });
    connect(ui->getBuyPoint_pushButton, &QPushButton::clicked, this, [this] { buyPoints(); });
    connect(ui->flushed_pushButton, &QPushButton::clicked, this, [this] { refreshPoints(); });
    connect(m_userModule, &UserModule::signOutSuccess, this, [this] { forgetAccount(); });
    connect(m_userModule, &UserModule::loginSuccess, this, [this] { startForNewLogIn(); });
}

PointForm::~PointForm()
{
    delete ui;
}

void PointForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshPoints();
}

void PointForm::pointDataInit()
{
    refreshPoints();
}

void PointForm::refreshPoints()
{
    // The balance label keeps its text; the history starts again from its first
    // page once the balance has arrived.
    ui->listWidget->clear();
    showFailure(QString());
    // A page still on its way belongs to the list just cleared: until the first page is
    // asked for anew no page is awaited, and after that the client drops the earlier reply.
    m_loading = false;
    m_nextPageUrl = UserModule::POINTLOG_U_API_URL;
    m_fetchedPages.clear();
    m_userModule->getWebPoint();
}

void PointForm::forgetAccount()
{
    ui->listWidget->clear();
    ui->point_num_label->setText(tr("未加载..."));
    showFailure(QString());
    m_loading = false;
    m_nextPageUrl.clear();
    m_fetchedPages.clear();
}

void PointForm::startForNewLogIn()
{
    // A log-in may end another session without a sign-out (the server refused a request,
    // and the user logged in as someone else): nothing of that account may stay on screen.
    forgetAccount();
    if (isVisible())
        refreshPoints();
}

void PointForm::showFailure(const QString& what, const QString& message)
{
    // On the page rather than in a box: the page starts afresh at every showing, and a box
    // would come back at every switch to its tab while the server keeps failing.
    const QString reason = message.trimmed();
    ui->failure_label->setText(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
    ui->failure_label->setVisible(!what.isEmpty());
}

void PointForm::onPointBalance(const QJsonObject& /*data*/)
{
    // A reply that was on its way at sign-out belongs to the previous account.
    if (!m_userModule->isLoggedIn())
        return;
    ui->point_num_label->setText(QString::number(m_userModule->m_pointBalance));
    loadMoreData();
}

void PointForm::onPointFailure(const QString& message)
{
    qDebug() << "错误" << message;
    if (!m_userModule->isLoggedIn())
        return;
    // Without a balance no history is asked for: the list stays empty, and says why.
    showFailure(tr("积分加载失败"), message);
}

void PointForm::loadMoreData()
{
    if (m_nextPageUrl.isEmpty() || m_loading)
        return;
    m_loading = true;
    m_fetchedPages.insert(QUrl(m_nextPageUrl));
    m_userModule->getWebPointLog(QString(m_nextPageUrl));
}

void PointForm::appendPointLogPage(const QJsonObject& data)
{
    if (!m_userModule->isLoggedIn())
        return;
    // One page is asked for at a time: with none awaited, this one was asked for before
    // the list was cleared.
    if (!m_loading)
        return;
    showFailure(QString());

    // The page's entries, in array order; elements that are not objects are skipped.
    struct Entry
    {
        QString remarks;
        QString date;
        int fee = 0;
    };
    QList<Entry> entries;
    const QJsonArray results = data.value(QLatin1String("results")).toArray();
    entries.reserve(results.size());
    for (const QJsonValue& value : results) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QString created = entry.value(QLatin1String("created")).toString();
        entries.append({ UserModule::displayText(entry.value(QLatin1String("remarks")).toString()),
                         QDateTime::fromString(created, Qt::ISODate)
                             .toTimeSpec(Qt::LocalTime)
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                         entry.value(QLatin1String("fee")).toInt(0) });
    }

    // Each row appended alone laid the whole list out again, and every layout placed every
    // row widget already set: a page of n rows cost n² (10,000 rows held the window for
    // minutes). The page's rows go in with one insertion, then get their row widgets, which
    // only mark the list for a layout, and then the list is laid out: a page costs one or two
    // layouts of the whole list (the insertion lays out a list that holds row widgets), not
    // one for each row.
    QListWidget* list = ui->listWidget;
    if (!entries.isEmpty()) {
        const int rowsBefore = list->count();
        list->model()->insertRows(rowsBefore, int(entries.size()));
        PointCellForm* last = nullptr;
        for (int i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries.at(i);
            QListWidgetItem* item = list->item(rowsBefore + i);
            auto* cell = new PointCellForm();
            cell->ui->name_label->setText(entry.remarks);
            cell->ui->date_label->setText(entry.date);
            cell->ui->point_num_label->setText(QString::number(entry.fee));
            item->setSizeHint(cell->size());
            list->setItemWidget(item, cell);
            last = cell;
        }
        // Qt posts every widget it shows an update of its own. Handled once the row widgets
        // are in their places, each would make a widget of its own to repaint, and the
        // repaint compares each with all its siblings: rows² again (6 s for 10,000 rows).
        // Handled now, while the new row widgets still lie on top of one another at the top
        // of the list, in an area already due for repainting (the one the last of them
        // leaves as it is hidden), each is merged into that area; the layout then shows and
        // places them, and the rows in view are repainted with the list.
        last->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        list->doItemsLayout();
    }

    m_nextPageUrl = data.value(QLatin1String("next")).toString();
    // A server whose pages lead back to one already fetched would be asked forever.
    if (m_fetchedPages.contains(QUrl(m_nextPageUrl)))
        m_nextPageUrl.clear();
    m_loading = false;
    // An empty page makes the list no fuller: filling on would only ask again and again.
    if (!entries.isEmpty())
        QTimer::singleShot(50, this, [this] { fillIfNoScrollBar(); });
}

void PointForm::onPointLogFailure(const QString& message)
{
    qDebug() << "列表错误" << message;
    // A page of an earlier showing that failed says nothing about this list.
    if (!m_loading)
        return;
    // The rows so far stay; nothing more is asked for until the next reset.
    showFailure(tr("积分记录加载失败"), message);
}

void PointForm::fillIfNoScrollBar()
{
    // A hidden list shows no scroll bar however full it is, so it would be filled with the
    // whole history; showing the page again starts it afresh and fills it then.
    if (!isVisible())
        return;
    if (!ui->listWidget->verticalScrollBar()->isVisible() && !m_loading)
        loadMoreData();
}

void PointForm::initialize()
{
    fillIfNoScrollBar();
}

void PointForm::onScrollValueChanged(int value)
{
    // A list with nothing to scroll is filled by the 50 ms check. Clearing a scrolled
    // list collapses the range to 0 and moves the value with it; that is no scroll to
    // the bottom, and taking it for one would fetch the first page before the balance.
    const QScrollBar* bar = ui->listWidget->verticalScrollBar();
    if (bar->maximum() > 0 && value == bar->maximum() && !m_loading) {
        loadMoreData();
        qDebug() << "加载更多数据";
    }
}

void PointForm::buyPoints()
{
    m_userModule->toBuyPoint(true);
}
