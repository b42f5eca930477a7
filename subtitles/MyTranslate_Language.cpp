/*
 * Loads the language table from a JSON file into a list sorted by id and answers lookups by code.
 * The constructor reads the file once, turns each key and value into a row, then sorts; lookups
 * scan that sorted list, so the first match is the lowest-id row. shared() builds one instance
 * from the bundle path on its first call and keeps it for the whole run.
 */
#include "MyTranslate_Language.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

MyTranslate_Language* MyTranslate_Language::shared()
{
    // A function-local static, so the file is read on the first call only, and C++ makes that
    // first construction happen once even across threads.
    static MyTranslate_Language instance(bundleFilePath());
    return &instance;
}

QString MyTranslate_Language::bundleFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/al_language_info.json");
}

MyTranslate_Language::MyTranslate_Language(const QString& filePath)
{
    // Known by name from the start, for the language boxes' item data.
    qRegisterMetaType<Al_Language>("Al_Language");

    QFile file(filePath);
    // Any early return leaves m_languages empty, so every later GET_Al_Language call warns.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "Error opening the file:" << file.errorString();
        return;
    }
    const QByteArray data = file.readAll();
    file.close();

    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isNull() || !document.isObject()) {
        qDebug() << "Error parsing JSON data.";
        return;
    }

    const QJsonObject rows = document.object();
    m_languages.reserve(rows.size());
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        // A value that is not an object reads as an empty object: a row of empty strings.
        const QJsonObject value = it.value().toObject();
        Al_Language language;
        // For example, key "12" gives id 12, while "x" or "1.5" gives 0, so several rows can share
        // id 0.
        language.id = it.key().toInt(); // not a decimal int (or out of range): 0
        language.zh = value.value(QLatin1String("zh")).toString();
        language.en = value.value(QLatin1String("en")).toString();
        language.code = value.value(QLatin1String("code")).toString();
        m_languages.append(language);
    }
    // std::sort is not stable: rows of equal id end up in no fixed order among themselves.
    std::sort(m_languages.begin(), m_languages.end(),
              [](const Al_Language& a, const Al_Language& b) { return a.id < b.id; });
}

QList<Al_Language> MyTranslate_Language::GET_Al_Language() const
{
    if (m_languages.isEmpty())
        qWarning() << "Error parsing JSON data";
    return m_languages;
}

Al_Language MyTranslate_Language::get_Al_Language_fromCode(const QString& code) const
{
    if (code == QLatin1String("auto"))
        return { 0, QStringLiteral("自动监测"), QStringLiteral("Automatic monitoring"), QStringLiteral("auto") };

    // A full copy of the list on each lookup, and a warning on each one while the table is empty.
    const QList<Al_Language> languages = GET_Al_Language();
    for (const Al_Language& language : languages) {
        if (language.code == code)
            return language;
    }
    // An unknown code gets id -1 and the code itself as both names.
    return { -1, code, code, code };
}
