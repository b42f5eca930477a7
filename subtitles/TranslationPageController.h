#pragma once

#include "My_video_subORC.h"
#include "UserModule.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLayout;
class QPushButton;
class QProgressIndicator;
class QWidget;
class SRTQListWidget;

// What the two translation pages (SRT file and draft) have in common: the language
// boxes, the points estimate, the one-click translation with its reply handling, the
// output layout and the SRT export. Each page owns one, hands it the shared widgets of
// its form, and keeps only its own operations.
class TranslationPageController : public QObject
{
    Q_OBJECT
public:
    // The widgets both page forms have under the same object names.
    struct Widgets
    {
        SRTQListWidget* srt_widget = nullptr;
        QComboBox* raw_tr_comboBox = nullptr;
        QComboBox* target_comboBox = nullptr;
        QLabel* translation_info_label = nullptr;
        QLayout* qProg_horizontalLayout = nullptr;
        QButtonGroup* outSrtTyoeButtonGroup = nullptr;

        // Takes them from a page's designer form, which names them alike on both pages.
        template <typename Form>
        static Widgets of(const Form* form)
        {
            return { form->srt_widget, form->raw_tr_comboBox, form->target_comboBox,
                     form->translation_info_label, form->qProg_horizontalLayout, form->outSrtTyoeButtonGroup };
        }
    };

    // `pageContext` is the page's class name: the context of its translatable texts and
    // of its debug lines. `rowButtonsEnabled` is the add/delete state of rebuilt rows.
    TranslationPageController(QWidget* page, const char* pageContext, bool rowButtonsEnabled, const Widgets& widgets);

    // The document the page works on; not owned. Null until the page binds one.
    void setDocument(My_video_subORC* document) { m_document = document; }
    My_video_subORC* document() const { return m_document; }

    int outputMode() const { return m_outputMode; }
    QProgressIndicator* progressIndicator() const { return m_progressIndicator; }
    // True from a confirmed "去翻译" until the reply to that request has been handled. The
    // language boxes are disabled meanwhile.
    bool isWaiting() const { return m_pendingRequest != 0; }

    void setLanguageComboBox();
    void selectSourceLanguage(int index);
    void selectTargetLanguage(int index);
    void selectOutputLayout(QAbstractButton* button);
    void to_WebTranslation();
    void translationCompleted(bool success, int statusCode, const QString& errorMessage, const QJsonObject& responseData);
    // Pops the "..." menu; its one action exports the document.
    void tool_show_Contextmenu();
    // Asks for a file and writes the document there as SRT in the chosen layout.
    void saveSRTFile();
    void reloadList();
    // Sets the estimate label from the document's lines as they are now.
    void setTranslationInfoUI();
    // How long the lines must rest after an edit before the label is refreshed: a keystroke
    // only restarts the wait, so that typing in a long document counts nothing.
    static constexpr int EstimatePauseMs = 250;

private:
    QString trPage(const char* text) const;
    void setLanguageBoxesEnabled(bool enabled);
    void onTranslationCompleted(bool success, int statusCode, const QString& errorMessage, const QJsonObject& responseData);

    QWidget* m_page;
    const char* m_pageContext;
    bool m_rowButtonsEnabled;
    Widgets m_ui;
    My_video_subORC* m_document = nullptr;
    int m_outputMode = 0;
    UserModule* m_userModule;
    QProgressIndicator* m_progressIndicator;

    // Runs setTranslationInfoUI once the lines have rested after an edit in the list.
    QTimer m_estimateRefresh;
    QMetaObject::Connection m_sourceConnection;
    QMetaObject::Connection m_targetConnection;
    QMetaObject::Connection m_replyConnection;
    // The request this page waits for; 0 while idle. Replies to other requests
    // (another page's) are left alone.
    UserModule::TranslationId m_pendingRequest = 0;
    // What that request was made from: the document and its lines at that time.
    My_video_subORC* m_requestDocument = nullptr;
    My_video_subORC::RequestedLines m_request;
};
