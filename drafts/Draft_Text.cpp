/*
 * Reads a text material's content into its visible pieces, and rebuilds that content around a new
 * text. Both the constructor and get_content_from_tr pick the form with the same first-character
 * test. The JSON form is reparsed from `content` each time, and its styles are kept. The rich form
 * is cut up with the one shared pattern.
 */
#include "Draft_Text.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

const QRegularExpression& Draft_Text::piecePattern()
{
    // Non-greedy, so each piece ends at the first "]<" after it: ">[a]<x>[b]<" gives the pieces
    // "a" and "b", not "a]<x>[b".
    static const QRegularExpression pattern(QStringLiteral(R"(\>\[(.*?)\]\<)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

Draft_Text::Draft_Text(const QJsonObject& material)
    : id(material.value(QLatin1String("id")).toString())
    , content(material.value(QLatin1String("content")).toString())
    , json(material)
{
    if (isJsonForm()) {
        const QJsonDocument inner = QJsonDocument::fromJson(content.toUtf8());
        // A content that does not parse leaves `texts` empty, so the segment showing it reads as
        // an empty line.
        if (inner.isNull()) {
            qDebug() << "无效的JSON字符串";
            return;
        }
        const QJsonObject object = inner.object();
        const auto text = object.constFind(QLatin1String("text"));
        if (text == object.constEnd()) {
            qDebug() << "JSON中没有'text'字段";
            return;
        }
        texts.append(text->toString());
        return;
    }
    QRegularExpressionMatchIterator matches = piecePattern().globalMatch(content);
    while (matches.hasNext())
        texts.append(matches.next().captured(1));
}

QJsonObject Draft_Text::get_content_from_tr(QString text) const
{
    QJsonObject result = json;
    result.insert(QLatin1String("content"),
                  isJsonForm() ? jsonContentWithText(text) : richContentWithText(text));
    return result;
}

QString Draft_Text::jsonContentWithText(const QString& text) const
{
    const QJsonDocument parsed = QJsonDocument::fromJson(content.toUtf8());
    if (parsed.isNull()) {
        qDebug() << "无效的JSON字符串";
        return content;
    }
    QJsonObject inner = parsed.object();
    // Every style covers the whole new text.
    const QJsonArray range { 0, qint64(text.size()) };
    QJsonArray styles = inner.value(QLatin1String("styles")).toArray();
    for (qsizetype i = 0; i < styles.size(); ++i) {
        QJsonObject style = styles.at(i).toObject();
        style.insert(QLatin1String("range"), range);
        styles.replace(i, style);
    }
    inner.insert(QLatin1String("text"), text);
    inner.insert(QLatin1String("styles"), styles);
    return QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact));
}

QString Draft_Text::richContentWithText(const QString& text) const
{
    // The first piece shows the new text, later pieces are emptied; everything between
    // and around them stays as it was.
    QString result;
    result.reserve(content.size() + text.size());
    qsizetype copiedUpTo = 0;
    bool first = true;
    QRegularExpressionMatchIterator matches = piecePattern().globalMatch(content);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies from the end of the last piece up to the start of this one, so the ">[" and "]<"
        // around each piece stay.
        result.append(QStringView(content).sliced(copiedUpTo, match.capturedStart(1) - copiedUpTo));
        if (first)
            result.append(text);
        first = false;
        // Skips the old piece. Pieces after the first get nothing in its place and become ">[]<".
        copiedUpTo = match.capturedEnd(1);
    }
    // Copies the tail after the last piece. With no piece at all, the content comes back unchanged
    // and `text` is dropped.
    result.append(QStringView(content).sliced(copiedUpTo));
    return result;
}
