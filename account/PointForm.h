#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

class QShowEvent;
class UserModule;

namespace Ui {
class PointForm;
}

// The points page: the balance, the buy-points link and the history, loaded one
// page at a time as the user scrolls, and until the list can scroll.
class PointForm : public QWidget
{
    Q_OBJECT
public:
    explicit PointForm(QWidget* parent = nullptr);
    ~PointForm() override;

    // Asks for the next history page, unless none is left or one is loading.
    void loadMoreData();
    // Loads a further page while the list cannot scroll yet.
    void initialize();
    // Starts the page afresh, like the refresh button.
    void pointDataInit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshPoints();
    void onPointBalance(const QJsonObject& data);
    void onPointFailure(const QString& message);
    void appendPointLogPage(const QJsonObject& data);
    void onPointLogFailure(const QString& message);
    void fillIfNoScrollBar();
    void onScrollValueChanged(int value);
    void buyPoints();
    // Signed out: nothing of the previous account stays on the page.
    void forgetAccount();
    // Logged in: forgets the previous account, and loads the new one's if the page shows.
    void startForNewLogIn();
    // Says on the page what could not be loaded, and why; an empty `what` clears it.
    void showFailure(const QString& what, const QString& message = QString());

    Ui::PointForm* ui;
    UserModule* m_userModule = nullptr;
    // Address of the next history page; empty once the last page has arrived.
    QString m_nextPageUrl;
    // From sending a history request until its page is appended. A request that
    // fails leaves it set, so nothing more is fetched until the next reset.
    bool m_loading = false;
    // History pages asked for since the last reset: a "next" naming one of them ends the paging.
    QSet<QUrl> m_fetchedPages;
};
