/*
 * Checks how the startup language is chosen and what the two compiled translation files hold.
 * TranslationSelector::load fills a QTranslator for a list of preferred UI languages and returns
 * the resource path it used. The English file is checked against real Chinese source texts,
 * context by context, and the Chinese file must hold no messages at all. Each _data slot feeds
 * rows to the slot of the same name through QFETCH.
 */
#include "QuillcastTestMain.h"

#include "TranslationSelector.h"

#include <QCoreApplication>
#include <QTranslator>

class TstStartup : public QObject
{
    Q_OBJECT
private slots:
    void translationChoice_data();
    void translationChoice();
    void englishFileTranslatesItsContexts_data();
    void englishFileTranslatesItsContexts();
    void chineseFileLeavesTextsAsWritten();
};

void TstStartup::translationChoice_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("expected");
    // Both are Qt resource paths, so the .qm files must be compiled into the test binary.
    const QString en = ":/i18n/translations/Tessaro_es_US.qm";
    const QString zh = ":/i18n/translations/Tessaro_zh_CN.qm";
    // Only the first language decides: a Chinese tag further down the list still gets the English
    // file.
    QTest::newRow("en-US then zh-Hans-CN") << QStringList { "en-US", "zh-Hans-CN" } << en;
    QTest::newRow("zh-Hans-CN") << QStringList { "zh-Hans-CN" } << zh;
    // Any tag starting with lower-case zh, including zh-TW, gets the Chinese file.
    QTest::newRow("zh-TW") << QStringList { "zh-TW" } << zh;
    QTest::newRow("ja-JP then zh-Hans") << QStringList { "ja-JP", "zh-Hans" } << en;
    // The zh match is case-sensitive, so ZH-CN falls back to English.
    QTest::newRow("ZH-CN is not zh") << QStringList { "ZH-CN" } << en;
    // With no languages the result is an empty QString rather than a path.
    QTest::newRow("empty list") << QStringList {} << QString();
}

void TstStartup::translationChoice()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, expected);
    QTranslator translator;
    QCOMPARE(TranslationSelector::load(translator, languages), expected);
}

void TstStartup::englishFileTranslatesItsContexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    QTest::newRow("side button") << "MainWindow" << "用户" << "User";
    QTest::newRow("version label") << "MainWindow" << "版本:" << "Version:";
    // Context names must match exactly, odd spellings included, because translate looks up by
    // exact context and source text.
    QTest::newRow("settings tab") << "SettingSpanelQtWidgetsClassClass" << "通用设置" << "General settings";
    QTest::newRow("restore button") << "General_settings_Widgets" << "恢复默认设置" << "restore default settings";
    QTest::newRow("update dialog") << "QObject" << "跳过本版本更新" << "Skip this version update";
    QTest::newRow("account page") << "UserMainWindow" << "注销成功" << "Logout succeeded";
    QTest::newRow("log-in dialog") << "LoginWindow" << "邮箱或密码不能为空" << "Email or password cannot be empty";
    QTest::newRow("user info") << "UserInfoWindow" << "金币:" << "gold:";
    QTest::newRow("sign-up dialog") << "RegisterWndow" << "2次输入密码不一致!" << "The 2 input passwords are inconsistent!";
    // A source text with no entry comes back unchanged.
    QTest::newRow("draft list has no entry") << "MainWindow" << "剪映字幕翻译" << "剪映字幕翻译";
}

void TstStartup::englishFileTranslatesItsContexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    QTranslator translator;
    QVERIFY(translator.load(":/i18n/translations/Tessaro_es_US.qm"));
    // The translator is installed only around this one lookup, so no other row sees it.
    QCoreApplication::installTranslator(&translator);
    const QString translated = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translated, english);
}

void TstStartup::chineseFileLeavesTextsAsWritten()
{
    QTranslator translator;
    QVERIFY(translator.load(":/i18n/translations/Tessaro_zh_CN.qm"));
    QCOMPARE(translator.language(), QString("zh_CN"));
    // The file loads and reports zh_CN, yet it is empty, so installing it changes no text.
    QVERIFY(translator.isEmpty());
}

QUILLCAST_TEST_MAIN(TstStartup)
#include "tst_startup.moc"
