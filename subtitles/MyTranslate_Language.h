#pragma once

#include "Al_Language.h"

#include <QList>
#include <QString>

// The process-wide language table, loaded once from "al_language_info.json" in the
// bundle's Resources folder: an object keyed by decimal ids, each value {"zh", "en", "code"}.
// A missing or broken file leaves the table empty for the whole run (reported on the debug stream).
class MyTranslate_Language
{
public:
    // The single instance; the first call loads the bundle's file.
    static MyTranslate_Language* shared();

    // Where the single instance reads its table: applicationDirPath() + "/../Resources/al_language_info.json".
    static QString bundleFilePath();

    // Loads the table from `filePath`. The application uses shared(); tests feed fixture files here.
    explicit MyTranslate_Language(const QString& filePath);

    // A copy of the rows in ascending id order. Warns on every call while the table is empty.
    QList<Al_Language> GET_Al_Language() const;

    // "auto" is the fixed detection record { 0, "自动监测", "Automatic monitoring", "auto" };
    // otherwise the lowest-id row with exactly this code, or { -1, code, code, code }.
    Al_Language get_Al_Language_fromCode(const QString& code) const;

private:
    QList<Al_Language> m_languages;
};
