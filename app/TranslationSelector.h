#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// Picks the interface translation from the user's preferred UI languages.
class TranslationSelector
{
public:
    // The translation file that one preferred language selects.
    static QString fileFor(const QString& uiLanguage);

    // Walks the languages in order and loads the first file that loads into
    // `translator`. Returns its path, or an empty string when none loaded.
    static QString load(QTranslator& translator, const QStringList& uiLanguages);
};
