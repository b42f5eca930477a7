/*
 * Drives a translation page through its named child widgets with simulated mouse clicks and
 * answers its modal notices through a ModalDriver. Each step first tells the driver what to answer
 * and then clicks the widget that brings the notices up. It then waits until all of them are
 * answered, and returns false when a widget is missing or an answer does not come. Separately, the
 * page's rows can be read as text, and a written content file can be split into its original part
 * and what a write appended.
 */
#include "DraftPageSteps.h"

#include "Draft_Text.h"
#include "ModalDriver.h"
#include "QProgressIndicator.h"
#include "SRTCustomItem.h"
#include "SRTQListWidget.h"
#include "SRT_QTextEdit.h"

#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace DraftPageSteps {

namespace {

bool click(QWidget* page, const char* buttonName)
{
    // The button is looked up by object name among all descendants; when it is missing nothing is
    // clicked.
    auto* button = page->findChild<QPushButton*>(buttonName);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace

bool translate(QWidget* page, ModalDriver& driver)
{
    // Two answers are queued in order: the named button in the first dialog, then accepting the
    // notice that follows.
    driver.clickButton(QStringLiteral("去翻译"));
    driver.accept(); // "翻译成功…"
    if (!click(page, "to_WebTranslation_pushButton") || !driver.waitAllAnswered())
        return false;
    // The step ends when the page's progress indicator is hidden again, within QTest's default
    // wait.
    return QTest::qWaitFor([page] { return !page->findChild<QProgressIndicator*>()->isVisible(); });
}

bool writeDraft(QWidget* page, ModalDriver& driver, const char* layoutRadioButton)
{
    auto* radio = page->findChild<QRadioButton*>(layoutRadioButton);
    if (!radio)
        return false;
    // Only the indicator and the text take a click.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, 6));
    driver.accept();
    // The checks short-circuit, so saving is clicked only once the radio button is checked.
    return radio->isChecked() && click(page, "saveDraft_pushButton") && driver.waitAllAnswered();
}

bool restoreDraft(QWidget* page, ModalDriver& driver)
{
    driver.accept();
    return click(page, "recover_pushButton") && driver.waitAllAnswered();
}

QStringList rowTexts(QWidget* page)
{
    auto* list = page->findChild<SRTQListWidget*>("srt_widget");
    QStringList texts;
    // When the list is missing the loop does not run and the result is empty.
    for (int row = 0; list && row < list->count(); ++row) {
        SRTCustomItem* item = list->customItemAt(row);
        texts << item->findChild<SRT_QTextEdit*>("textEdit")->toPlainText() + QStringLiteral(" | ")
                + item->findChild<SRT_QTextEdit*>("textEdit_2")->toPlainText();
    }
    return texts;
}

WrittenDraft splitWritten(const QJsonObject& written, qsizetype originalTracks, qsizetype originalMaterials)
{
    WrittenDraft split;
    QJsonArray tracks = written.value("tracks").toArray();
    QJsonObject materials = written.value("materials").toObject();
    QJsonArray texts = materials.value("texts").toArray();
    // Items are taken from the end and prepended, which keeps their order. For example, 5 tracks
    // with originalTracks 3 leaves tracks 0 to 2, and addedTracks holds tracks 3 and 4.
    while (tracks.size() > originalTracks)
        split.addedTracks.prepend(tracks.takeAt(tracks.size() - 1));
    while (texts.size() > originalMaterials)
        split.addedMaterials.prepend(texts.takeAt(texts.size() - 1));
    // QJson types are values, so the trimmed arrays must be put back into their objects.
    materials.insert("texts", texts);
    split.original = written;
    split.original.insert("tracks", tracks);
    split.original.insert("materials", materials);

    for (const QJsonValue& track : std::as_const(split.addedTracks)) {
        QStringList shown;
        for (const QJsonValue& segment : track["segments"].toArray()) {
            QString text = QStringLiteral("<no material>");
            // Only added materials are searched; a segment whose material_id matches none of them
            // shows "<no material>".
            for (const QJsonValue& material : std::as_const(split.addedMaterials)) {
                if (material["id"] == segment["material_id"]) {
                    // The first piece holds the new text; later pieces are emptied.
                    text = Draft_Text(material.toObject()).texts.value(0);
                    break;
                }
            }
            shown << text;
        }
        split.trackTexts << shown;
    }
    return split;
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace DraftPageSteps
