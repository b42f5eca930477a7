/*
 * Maps the user's preferred UI languages to bundled translation resources and loads the first that
 * succeeds into the caller's translator.
 */
#include "TranslationSelector.h"

#include <QTranslator>

QString TranslationSelector::fileFor(const QString& uiLanguage)
{
    // Case-sensitive on purpose: "zh-Hans-CN" and "zh-TW" select Chinese, "ZH-CN" does not.
    if (uiLanguage.startsWith(QLatin1String("zh")))
        return QStringLiteral(":/i18n/translations/Tessaro_zh_CN.qm");
    // Every language not starting with "zh", English included, gets the US Spanish file.
    return QStringLiteral(":/i18n/translations/Tessaro_es_US.qm");
}

QString TranslationSelector::load(QTranslator& translator, const QStringList& uiLanguages)
{
    for (const QString& language : uiLanguages) {
        const QString path = fileFor(language);
        if (translator.load(path))
            return path;
    }
    return QString();
}
