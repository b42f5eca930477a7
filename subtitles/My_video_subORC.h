#pragma once

#include "My_video_subItem.h"
#include "SrtOutputMode.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A subtitle document: its lines, the source language and the target languages,
// most recently chosen first (element 0 is the current target). A plain copyable value.
class My_video_subORC
{
public:
    My_video_subORC() = default;

    // Makes `code` the current target, moving it to the front; never holds a code twice.
    void setTranslate_languages(QString code);

    // The cost preview: "<source> -> <target>\n原文字数统计: <count>\n预估消耗积分: <points>",
    // or the empty string when no target is set. The count is that of the lines as stored
    // (untrimmed), each with its line marker; points = count / 100.
    QString getTranslateShowInfo() const;

    // The texts to translate: line index in decimal -> trimmed source text, every line included.
    QJsonObject toTranslationText() const;

    // Stores a reply's texts as translations in `language`: line i takes the string under
    // key "i", or the empty string when there is none. Other languages are untouched.
    void setTranslationText_fromWeb(QString language, QJsonObject texts);
    // What a translation request was made from, to match its reply with the lines later:
    // lines may be added, deleted, edited or replaced while it is under way.
    struct RequestedLines
    {
        QList<quint64> serials;                     // key "i" stands for the line with serials[i]
        QJsonObject texts;                          // what was sent for each key (toTranslationText)
        QList<QMap<QString, QString>> translations; // each line's translations at that time
    };
    // The current lines as a request is made from them.
    RequestedLines requestedLines() const;
    // What storing a reply to an earlier request did.
    struct StoredReply
    {
        qsizetype stored = 0; // lines that received a text
        qsizetype edited = 0; // lines of the request left out because their text changed since
        qsizetype typed = 0;  // lines left out because their translation in the reply's language changed since
    };
    // The same for a reply to a request made earlier: key "i" belongs to the line whose serial
    // was request.serials[i], wherever that line stands now, and translates request.texts["i"].
    // A line whose trimmed text is no longer the one sent is left out: the reply translates a
    // text it no longer has. So is a line whose translation in `language` is no longer the one
    // it had: the user typed it meanwhile, and a reply must not overwrite it. Lines added since,
    // and lines of another document, are untouched.
    StoredReply setTranslationText_fromWeb(const QString& language, const QJsonObject& texts,
                                           const RequestedLines& request);

    // The first line with this id, or null. Valid until lines are added or removed.
    My_video_subItem* itemOfUuid(const QString& uuid);
    const My_video_subItem* itemOfUuid(const QString& uuid) const;
    // The position of the first line with this id, or -1.
    int indexOfUuid(const QString& uuid) const;

    // The document as SRT text in layout `mode` (an SrtOutputMode), blocks numbered from 1.
    // Each block's text is trimmed and holds no blank line, so that it reads back whole.
    QString getSRT_string(int mode) const;

    QString sourceLanguage = QStringLiteral("auto");
    QStringList translate_languages;
    QList<My_video_subItem> subItems;
};
