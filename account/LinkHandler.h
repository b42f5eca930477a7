#pragma once

#include <QObject>

class QLabel;
class QString;

// Turns a label into a link to a web page: a left press anywhere on the label
// opens the page in the desktop browser.
class LinkHandler : public QObject
{
    Q_OBJECT
public:
    explicit LinkHandler(QObject* parent = nullptr);

    // Wraps the label's current text in a link to `url` and installs a handler
    // (owned by the label) as its event filter.
    static void setLink(QLabel* label, const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
