#include "ToTranslationVC.h"

#include "DraftsInfo.h"
#include "SRTQListWidget.h"
#include "TranslationPageController.h"
#include "ui_ToTranslationVC.h"

#include <QMessageBox>

namespace {

// A success notice: no parent window, no title, only its text and Ok.
void showDone(const QString& text)
{
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// A failure over the page. Its text carries paths and the system's reasons: shown as
// written, never as markup.
void showFailure(QWidget* page, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("失败"), text, QMessageBox::Ok, page);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

ToTranslationVC::ToTranslationVC(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ToTranslationVC)
{
    ui->setupUi(this);
    // A long draft name is clipped rather than widening the page.
    ui->name_label->setTextFormat(Qt::PlainText);
    ui->name_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->name_label->setMaximumWidth(150);

    m_page = new TranslationPageController(this, "ToTranslationVC", false, TranslationPageController::Widgets::of(ui));

    connect(ui->Return_list_pushButton, &QPushButton::clicked, this, [this] { emit returnToList(); });
    connect(ui->to_WebTranslation_pushButton, &QPushButton::clicked, this, &ToTranslationVC::to_WebTranslation);
    connect(ui->saveDraft_pushButton, &QPushButton::clicked, this, [this] { writeToDraft(); });
    connect(ui->recover_pushButton, &QPushButton::clicked, this, [this] { restoreDraft(); });
    connect(ui->outSrtTyoeButtonGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { m_page->selectOutputLayout(button); });
    connect(ui->more_toolButton, &QToolButton::clicked, this, [this] { tool_show_Contextmenu(); });
}

ToTranslationVC::~ToTranslationVC()
{
    delete ui;
}

void ToTranslationVC::setDraft(DraftsInfo* info)
{
    draftInfo = info;
    m_page->setDocument(info ? &info->subtitles : nullptr);
    setLanguageComboBox();
    ui->srt_widget->addData(info ? &info->subtitles : nullptr, nullptr);
    ui->srt_widget->reloadData(false);
    if (info)
        ui->name_label->setText(info->draft_name);
}

void ToTranslationVC::writeToDraft()
{
    writeDraftFile(QStringLiteral("写入完成"), QStringLiteral("写入失败"),
                   [this](Draft& draft) { return draft.saveDraft(draftInfo->subtitles, m_page->outputMode()); });
}

void ToTranslationVC::restoreDraft()
{
    writeDraftFile(QStringLiteral("恢复写入完成"), QStringLiteral("恢复写入失败"),
                   [](Draft& draft) { return draft.saveRawDraft(); });
}

void ToTranslationVC::writeDraftFile(const QString& doneText, const QString& failedText,
                                     const std::function<bool(Draft&)>& write)
{
    if (!draftInfo)
        return;
    // A draft whose subtitles could not be read has nothing of its own on this page: a
    // write would replace the file with what little was read, so it stays as it is.
    if (!draftInfo->isRead) {
        showFailure(this, failedText + draftInfo->errorString);
        return;
    }
    Draft& draft = draftInfo->draft;
    if (write(draft))
        showDone(doneText);
    else
        showFailure(this, failedText + draft.errorString);
}

void ToTranslationVC::setLanguageComboBox()
{
    m_page->setLanguageComboBox();
}

void ToTranslationVC::to_WebTranslation()
{
    m_page->to_WebTranslation();
}

void ToTranslationVC::translationCompleted(bool success, int statusCode, const QString& errorMessage,
                                           const QJsonObject& responseData)
{
    m_page->translationCompleted(success, statusCode, errorMessage, responseData);
}

void ToTranslationVC::tool_show_Contextmenu()
{
    m_page->tool_show_Contextmenu();
}

void ToTranslationVC::setTranslationInfoUI()
{
    m_page->setTranslationInfoUI();
}

bool ToTranslationVC::saveToDraft()
{
    return false;
}
