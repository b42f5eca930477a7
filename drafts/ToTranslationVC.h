#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

class Draft;
class DraftsInfo;
class TranslationPageController;

namespace Ui {
class ToTranslationVC;
}

// The page of one opened draft: shows its subtitle lines, translates them, writes the
// translations into the draft as new text tracks (or writes the draft back as first
// read) and exports them as SRT. The draft list page creates one per opened draft.
class ToTranslationVC : public QWidget
{
    Q_OBJECT
public:
    explicit ToTranslationVC(QWidget* parent = nullptr);
    ~ToTranslationVC() override;

    // Binds the page to a draft entry, which must outlive the page: the entry's document
    // is used in place, so translations and choices stay with the entry. Called once.
    void setDraft(DraftsInfo* info);
    DraftsInfo* draftEntry() const { return draftInfo; }

    void setLanguageComboBox();
    void to_WebTranslation();
    void translationCompleted(bool success, int statusCode, const QString& errorMessage, const QJsonObject& responseData);
    // Pops the "..." menu, whose one action exports the lines as an SRT file.
    void tool_show_Contextmenu();

    void setTranslationInfoUI();
    bool saveToDraft();

signals:
    void returnToList();

private:
    void writeToDraft();
    void restoreDraft();
    // Runs one write of the draft file and tells the user how it went.
    void writeDraftFile(const QString& doneText, const QString& failedText, const std::function<bool(Draft&)>& write);

    DraftsInfo* draftInfo = nullptr;
    Ui::ToTranslationVC* ui;
    TranslationPageController* m_page;
};
