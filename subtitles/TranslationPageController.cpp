#include "TranslationPageController.h"

#include "AtomicFileWriter.h"
#include "MyTranslate_Language.h"
#include "My_video_subORC.h"
#include "QProgressIndicator.h"
#include "SRTQListWidget.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace {

Al_Language languageAt(const QComboBox* box, int index)
{
    // A separator or an index without an item gives the default record.
    return box->itemData(index).value<Al_Language>();
}

void appendLanguage(QComboBox* box, const Al_Language& language)
{
    box->addItem(language.zh, QVariant::fromValue(language));
}

void selectCode(QComboBox* box, const QString& code)
{
    for (int i = 0; i < box->count(); ++i) {
        if (languageAt(box, i).code == code) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

QString trButton(const char* text)
{
    return QCoreApplication::translate("QPushButton", text);
}

// A box with two buttons of its own; true when the first (accept) one was clicked.
// The second button, Escape and closing the box all count as "no".
// The texts of these boxes may carry the server's message: shown as written, never as markup.
bool askTwoButtons(const QString& title, const QString& text, const char* yes, const char* no)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QAbstractButton* yesButton = box.addButton(trButton(yes), QMessageBox::AcceptRole);
    box.addButton(trButton(no), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == yesButton;
}

void showNotice(const QString& text)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// Lines whose source text was edited while their translation was on its way.
QString editedLinesNotice(qsizetype edited)
{
    return QStringLiteral("%1 条字幕的译文未保存：翻译期间原文已被修改").arg(edited);
}

// Lines whose translation the user typed while the reply was on its way.
QString typedLinesNotice(qsizetype typed)
{
    return QStringLiteral("%1 条字幕保留了翻译期间输入的译文").arg(typed);
}

// Why a reply left every line without a text: its lines were edited, their translations
// typed meanwhile, or the lines are gone (deleted, or replaced by an import); or several.
QString nothingStoredNotice(const My_video_subORC::StoredReply& outcome, qsizetype requested)
{
    if (outcome.edited == 0 && outcome.typed == 0)
        return QStringLiteral("译文未保存：翻译期间字幕已被替换或删除");
    QStringList reasons;
    if (outcome.edited > 0)
        reasons << QStringLiteral("翻译期间 %1 条字幕的原文已被修改").arg(outcome.edited);
    if (outcome.typed > 0)
        reasons << typedLinesNotice(outcome.typed);
    if (outcome.edited + outcome.typed < requested)
        reasons << QStringLiteral("其余已被替换或删除");
    return QStringLiteral("译文未保存：") + reasons.join(QStringLiteral("，"));
}

} // namespace

TranslationPageController::TranslationPageController(QWidget* page, const char* pageContext, bool rowButtonsEnabled,
                                                     const Widgets& widgets)
    : QObject(page)
    , m_page(page)
    , m_pageContext(pageContext)
    , m_rowButtonsEnabled(rowButtonsEnabled)
    , m_ui(widgets)
    , m_userModule(UserModule::instance())
    , m_progressIndicator(new QProgressIndicator(page))
{
    m_progressIndicator->setColor(Qt::gray);
    m_progressIndicator->startAnimation();
    m_progressIndicator->hide();
    m_ui.qProg_horizontalLayout->addWidget(m_progressIndicator);

    // The estimate follows the lines: edited, added or deleted in the list, they are counted
    // again once the typing pauses (and always before the confirmation quotes the estimate).
    m_estimateRefresh.setSingleShot(true);
    m_estimateRefresh.setInterval(EstimatePauseMs);
    connect(&m_estimateRefresh, &QTimer::timeout, this, &TranslationPageController::setTranslationInfoUI);
    connect(m_ui.srt_widget, &SRTQListWidget::linesEdited, &m_estimateRefresh, qOverload<>(&QTimer::start));
}

QString TranslationPageController::trPage(const char* text) const
{
    return QCoreApplication::translate(m_pageContext, text);
}

void TranslationPageController::setLanguageComboBox()
{
    QComboBox* source = m_ui.raw_tr_comboBox;
    QComboBox* target = m_ui.target_comboBox;

    // Earlier fills' handlers go first, so that emptying and selecting run none of them.
    QObject::disconnect(m_sourceConnection);
    QObject::disconnect(m_targetConnection);
    source->clear();
    target->clear();

    const MyTranslate_Language* table = MyTranslate_Language::shared();
    const QList<Al_Language> rows = table->GET_Al_Language();

    appendLanguage(source, { 0, QStringLiteral("自动监测"), QStringLiteral("Automatic monitoring"), QStringLiteral("auto") });
    const QStringList fixedCodes { QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko") };
    for (const QString& code : fixedCodes) {
        const Al_Language language = table->get_Al_Language_fromCode(code);
        appendLanguage(source, language);
        appendLanguage(target, language);
    }
    source->insertSeparator(5);
    target->insertSeparator(4);
    for (const Al_Language& language : rows) {
        if (fixedCodes.contains(language.code))
            continue;
        appendLanguage(source, language);
        appendLanguage(target, language);
    }

    if (m_document) {
        qDebug() << "选中的:" << m_document->sourceLanguage;
        selectCode(source, m_document->sourceLanguage);
        if (m_document->translate_languages.isEmpty())
            m_document->translate_languages.append(QStringLiteral("en"));
        selectCode(target, m_document->translate_languages.first());
    }

    m_sourceConnection = connect(source, &QComboBox::currentIndexChanged, source,
                                 [this](int index) { selectSourceLanguage(index); }, Qt::DirectConnection);
    m_targetConnection = connect(target, &QComboBox::currentIndexChanged, target,
                                 [this](int index) { selectTargetLanguage(index); }, Qt::DirectConnection);

    setTranslationInfoUI();
}

void TranslationPageController::selectSourceLanguage(int index)
{
    const Al_Language language = languageAt(m_ui.raw_tr_comboBox, index);
    qDebug() << "Selected Language (Separator): " << language.code;
    qDebug() << "Selected Language (Separator): " << language.zh;
    if (!m_document)
        return;
    m_document->sourceLanguage = language.code;
    setTranslationInfoUI();
}

void TranslationPageController::selectTargetLanguage(int index)
{
    const Al_Language language = languageAt(m_ui.target_comboBox, index);
    if (!m_document)
        return;
    m_document->setTranslate_languages(language.code);
    qDebug() << "目标语言" << m_document->translate_languages;
    // Rows show the translation in the current target, so they are rebuilt.
    reloadList();
    setTranslationInfoUI();
}

void TranslationPageController::selectOutputLayout(QAbstractButton* button)
{
    if (!button || !button->isCheckable())
        return;
    const QString name = button->objectName();
    if (name == QLatin1String("only_translations_radioButton"))
        m_outputMode = OnlyTranslation;
    else if (name == QLatin1String("translation_below_radioButton"))
        m_outputMode = TranslationBelow;
    else if (name == QLatin1String("translation_above_radioButton"))
        m_outputMode = TranslationAbove;
    else if (name == QLatin1String("outRawradioButton"))
        m_outputMode = OnlyRaw;
    qDebug() << "Selected option:" << button->text();
}

void TranslationPageController::to_WebTranslation()
{
    if (!m_document) {
        QMessageBox::information(nullptr, QStringLiteral("错误!"), QStringLiteral("错误!没有处理对象"), QMessageBox::Ok);
        return;
    }
    if (isWaiting()) {
        // One request per page at a time: the spinner already shows that one is under way.
        qDebug() << m_pageContext << "translation already under way; click ignored";
        return;
    }
    // The label may wait for the typing to pause: the box quotes the lines about to be sent.
    setTranslationInfoUI();
    const QString text = QStringLiteral("本功能将消耗积分\n\n %1").arg(m_ui.translation_info_label->text());
    if (!askTwoButtons(QStringLiteral("再次确认"), text, "去翻译", "取消")) {
        qDebug() << "Button 2 clicked";
        return;
    }

    m_replyConnection = connect(m_userModule, &UserModule::translationCompleted, this,
                                &TranslationPageController::onTranslationCompleted);
    m_progressIndicator->show();
    // The reply is stored under the language asked for: a language chosen meanwhile would show
    // other translations than the ones the notice announces, so the choice waits for the reply.
    setLanguageBoxesEnabled(false);
    // A refusal arrives inside toTranslation, so the identity is taken before the call.
    m_pendingRequest = m_userModule->nextTranslationId();
    m_requestDocument = m_document;
    m_request = m_document->requestedLines();
    m_userModule->toTranslation(QStringLiteral("mysrt"), m_document->sourceLanguage,
                                m_document->translate_languages.value(0), m_request.texts);
}

void TranslationPageController::onTranslationCompleted(bool success, int statusCode, const QString& errorMessage,
                                                       const QJsonObject& responseData)
{
    if (m_pendingRequest == 0 || m_userModule->currentTranslationId() != m_pendingRequest)
        return;
    translationCompleted(success, statusCode, errorMessage, responseData);
}

void TranslationPageController::translationCompleted(bool success, int statusCode, const QString& errorMessage,
                                                     const QJsonObject& responseData)
{
    QObject::disconnect(m_replyConnection);
    const bool answersRequest = m_pendingRequest != 0;
    m_pendingRequest = 0;
    My_video_subORC* const requestDocument = std::exchange(m_requestDocument, nullptr);
    const My_video_subORC::RequestedLines request = std::exchange(m_request, {});
    m_progressIndicator->hide();
    setLanguageBoxesEnabled(true);

    if (success) {
        qDebug() << responseData;
        const QJsonObject data = responseData.value(QStringLiteral("data")).toObject();
        const QString language = data.value(QStringLiteral("target_language")).toString();
        const QJsonObject texts = data.value(QStringLiteral("translated_text")).toObject();
        // The reply goes to the lines it was requested for, wherever they stand now, as long as
        // their text is still the one sent and their translation the one they had; lines added
        // meanwhile get nothing, nor does another document. Without a request (a direct call)
        // the keys are the current lines.
        My_video_subORC::StoredReply outcome;
        qsizetype requested = 0;
        if (m_document && (!answersRequest || requestDocument == m_document)) {
            const My_video_subORC::RequestedLines lines = answersRequest ? request : m_document->requestedLines();
            requested = lines.serials.size();
            outcome = m_document->setTranslationText_fromWeb(language, texts, lines);
            qDebug().noquote() << QString::fromLatin1(m_pageContext) + QStringLiteral("加载对象") << static_cast<void*>(m_document);
        }
        if (outcome.stored == 0) {
            showNotice(nothingStoredNotice(outcome, requested));
            return;
        }
        reloadList();
        QString notice = QStringLiteral("翻译成功") + errorMessage;
        if (outcome.edited > 0)
            notice += QLatin1Char('\n') + editedLinesNotice(outcome.edited);
        if (outcome.typed > 0)
            notice += QLatin1Char('\n') + typedLinesNotice(outcome.typed);
        showNotice(notice);
        return;
    }

    switch (statusCode) {
    case TranslationStatus::LoginRequired:
        if (askTwoButtons(QStringLiteral("登录才能继续"), QStringLiteral("登录才能继续"), "去登录", "取消"))
            UserModule::instance()->toUserVC();
        else
            qDebug() << "Button 2 clicked";
        break;
    case TranslationStatus::InsufficientPoints:
        if (askTwoButtons(QStringLiteral("积分不足!"), QStringLiteral("积分不足!请充值才能继续") + errorMessage, "去充值", "取消"))
            UserModule::instance()->toBuyPoint(false);
        else
            qDebug() << "Button 2 clicked";
        break;
    default:
        showNotice(QStringLiteral("翻译失败") + errorMessage);
        break;
    }
}

void TranslationPageController::tool_show_Contextmenu()
{
    // Built for one use and released afterwards: the menu is modal and nothing keeps it.
    std::unique_ptr<QMenu> menu(new QMenu(m_page));
    QAction* exportAction = menu->addAction(trPage("导出srt字幕"));
    if (menu->exec(QCursor::pos()) == exportAction)
        saveSRTFile();
}

void TranslationPageController::saveSRTFile()
{
    if (!m_document)
        return;
    const QString path = QFileDialog::getSaveFileName(m_page, trPage("保存srt文件"),
                                                      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                                      trPage("Files (*.srt)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!AtomicFileWriter::write(path, m_document->getSRT_string(m_outputMode).toUtf8(), &error)) {
        // The previous file, if any, is left whole; the user must know nothing was saved.
        QMessageBox::warning(m_page, QStringLiteral("导出失败"),
                             QStringLiteral("无法保存文件:") + path + QStringLiteral("\n") + error, QMessageBox::Ok);
    }
}

void TranslationPageController::setLanguageBoxesEnabled(bool enabled)
{
    m_ui.raw_tr_comboBox->setEnabled(enabled);
    m_ui.target_comboBox->setEnabled(enabled);
}

void TranslationPageController::reloadList()
{
    m_ui.srt_widget->reloadData(m_rowButtonsEnabled);
}

void TranslationPageController::setTranslationInfoUI()
{
    m_estimateRefresh.stop();
    if (m_document)
        m_ui.translation_info_label->setText(m_document->getTranslateShowInfo());
}
