#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class ModalDriver;
class QWidget;

// What the draft page tests do on a draft translation page (ToTranslationVC), through
// its buttons and boxes as a user would.
namespace DraftPageSteps {

// "一键翻译", "去翻译", then the "翻译成功…" notice; true when the spinner is hidden again.
bool translate(QWidget* page, ModalDriver& driver);
// Chooses the layout's radio button, then "确定写入草稿" and the notice that follows.
bool writeDraft(QWidget* page, ModalDriver& driver, const char* layoutRadioButton = "only_translations_radioButton");
// "恢复写入" and the notice that follows.
bool restoreDraft(QWidget* page, ModalDriver& driver);
// Each row of the page's list as "<source> | <translation>".
QStringList rowTexts(QWidget* page);

// A content file as written, split into what was there before and what a write added.
struct WrittenDraft
{
    QJsonObject original;            // the file without the added tracks and materials
    QJsonArray addedTracks;          // in order
    QJsonArray addedMaterials;       // in order
    QList<QStringList> trackTexts;   // per added track, the text each segment shows
};
// `originalTracks` and `originalMaterials` count the tracks and text materials of the
// file as first read; whatever follows them was added.
WrittenDraft splitWritten(const QJsonObject& written, qsizetype originalTracks, qsizetype originalMaterials);

QJsonObject readJson(const QString& path);

} // namespace DraftPageSteps
