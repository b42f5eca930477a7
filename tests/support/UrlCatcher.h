#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the addresses handed to the desktop browser, in place of the system:
// QDesktopServices::setUrlHandler("https", &catcher, "open").
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
