// Built into a folder whose ../Resources holds no language table (see CMakeLists.txt), so the
// page runs as it would from a bundle that lost its table file.
#include "QuillcastTestMain.h"

#include "Al_Language.h"
#include "CaptionEditVC.h"
#include "MyTranslate_Language.h"
#include "My_video_subORC.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Each entry as "<shown text>|<code>"; a separator reads "|".
QStringList entries(const QComboBox* box)
{
    QStringList rows;
    for (int i = 0; i < box->count(); ++i)
        rows << box->itemText(i) + u'|' + box->itemData(i).value<Al_Language>().code;
    return rows;
}

} // namespace

class TstLanguageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxesWithoutTable();
    void sourceSelection_data();
    void sourceSelection();
};

void TstLanguageBoxes::initTestCase()
{
    QVERIFY2(!QFile::exists(MyTranslate_Language::bundleFilePath()), qPrintable(MyTranslate_Language::bundleFilePath()));
    QVERIFY(MyTranslate_Language::shared()->GET_Al_Language().isEmpty());
}

void TstLanguageBoxes::boxesWithoutTable()
{
    CaptionEditVC page;
    auto* source = page.findChild<QComboBox*>("raw_tr_comboBox");
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    // The fixed entries remain, named by their codes, each list closed by its separator.
    QCOMPARE(entries(source), (QStringList { "自动监测|auto", "zh|zh", "en|en", "ja|ja", "ko|ko", "|" }));
    QCOMPARE(entries(target), (QStringList { "zh|zh", "en|en", "ja|ja", "ko|ko", "|" }));
    QCOMPARE(source->currentIndex(), 0);
    QCOMPARE(target->currentText(), QString("en"));
    QCOMPARE(page.findChild<QLabel*>("translation_info_label")->text(),
             QString("自动监测 -> en\n原文字数统计: 0\n预估消耗积分: 0"));
}

void TstLanguageBoxes::sourceSelection_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<QString>("shownText");
    QTest::newRow("fixed entry") << "ja" << 3 << "ja";
    QTest::newRow("code missing from the table") << "fr" << 0 << "自动监测";
}

// A source code that no entry holds is kept while the box shows the first entry, and stays
// kept when the target changes, until the user picks a source.
void TstLanguageBoxes::sourceSelection()
{
    QFETCH(QString, code);
    QFETCH(int, shownIndex);
    QFETCH(QString, shownText);
    CaptionEditVC page;
    auto* source = page.findChild<QComboBox*>("raw_tr_comboBox");
    auto* target = page.findChild<QComboBox*>("target_comboBox");
    page.document()->sourceLanguage = code;
    page.setLanguageComboBox();
    QCOMPARE(source->currentIndex(), shownIndex);
    QCOMPARE(source->currentText(), shownText);
    QCOMPARE(page.document()->sourceLanguage, code);

    target->setCurrentIndex(3); // "ko"
    QCOMPARE(page.document()->translate_languages.first(), QString("ko"));
    QCOMPARE(page.document()->sourceLanguage, code);
    QVERIFY(page.findChild<QLabel*>("translation_info_label")->text().startsWith(code + " -> ko\n"));

    source->setCurrentIndex(2); // "en"
    QCOMPARE(page.document()->sourceLanguage, QString("en"));
}

QUILLCAST_TEST_MAIN(TstLanguageBoxes)
#include "tst_languageboxes.moc"
