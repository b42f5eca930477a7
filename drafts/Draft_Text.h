#pragma once

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One text material of a draft. Its "content" is either a JSON object in a string
// (it begins with "{", the member "text" is visible) or the older rich-text form, whose
// visible pieces stand between ">[" and "]<".
class Draft_Text
{
public:
    // A material that does not exist: every field empty.
    Draft_Text() = default;
    explicit Draft_Text(const QJsonObject& material);

    // A copy of the material as read whose content shows `text` in place of the old
    // visible text. Every other member, of the material and of a JSON-form content, stays.
    QJsonObject get_content_from_tr(QString text) const;

    QString id;
    QString content;    // "content" as read
    QStringList texts;  // the visible pieces: one for the JSON form, one per match otherwise
    QJsonObject json;   // the material object as read

private:
    bool isJsonForm() const { return content.startsWith(QLatin1Char('{')); }
    QString jsonContentWithText(const QString& text) const;
    QString richContentWithText(const QString& text) const;

    // The pieces of the rich-text form; a piece may span line breaks.
    static const QRegularExpression& piecePattern();
};
