#pragma once

#include "My_video_subORC.h"

// A document of `lineCount` lines shaped like a real film or lecture: two-second cues,
// one- and two-line texts in turn, each with a translation into the current target "en".
// With `noBreakSpaces`, every line ends in a no-break space and "!", and the translations
// have no-break spaces in place of their spaces, as French typography has them.
inline My_video_subORC makeSubtitleDocument(int lineCount, bool noBreakSpaces = false)
{
    My_video_subORC document;
    document.sourceLanguage = QStringLiteral("zh");
    document.setTranslate_languages(QStringLiteral("en"));
    document.subItems.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        const qint64 start = qint64(i) * 2500;
        QString text = QStringLiteral("第%1句字幕，这是一行普通长度的台词").arg(i);
        QString translation = QStringLiteral("Subtitle line %1, an ordinary line of dialogue").arg(i);
        if (i % 2) {
            text += QStringLiteral("\n第二行继续说完这句话");
            translation += QStringLiteral("\nand a second line that finishes it");
        }
        if (noBreakSpaces) {
            text += QChar(QChar::Nbsp) + QStringLiteral("!");
            translation.replace(u' ', QChar(QChar::Nbsp));
        }
        My_video_subItem line(start, start + 2000, text);
        line.translations.insert(QStringLiteral("en"), translation);
        document.subItems.append(line);
    }
    return document;
}
