#include "LinkHandler.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace {

// The address travels with the handler as a dynamic property, so the label's
// text (translated, possibly rich text) never has to be parsed back.
const char* const kUrlProperty = "linkUrl";

} // namespace

LinkHandler::LinkHandler(QObject* parent)
    : QObject(parent)
{
}

void LinkHandler::setLink(QLabel* label, const QString& url)
{
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, label->text()));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                   | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);

    auto* handler = new LinkHandler(label);
    handler->setProperty(kUrlProperty, url);
    label->installEventFilter(handler);
}

bool LinkHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) {
            QDesktopServices::openUrl(QUrl(property(kUrlProperty).toString(), QUrl::TolerantMode));
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The label activates a link on the release over it, which would open the
        // page a second time for the same click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            return true;
    }
    return QObject::eventFilter(watched, event);
}
