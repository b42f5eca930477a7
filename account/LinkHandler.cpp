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
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->buttons() & Qt::LeftButton) {
            QDesktopServices::openUrl(QUrl(property(kUrlProperty).toString(), QUrl::TolerantMode));
            // The label never sees the press, so it cannot open the link a second time.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
