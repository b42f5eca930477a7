#pragma once

#include "My_video_subORC.h"
#include "SrtParser.h"

#include <QJsonObject>
#include <QStringList>
#include <QWidget>

class QProgressIndicator;
class TranslationPageController;
class UserModule;

namespace Ui {
class CaptionEditVC;
}

// The SRT page's work area: imports an SRT file into a document of its own, edits
// its lines, translates them and exports them as SRT in one of four layouts.
class CaptionEditVC : public QWidget
{
    Q_OBJECT
public:
    explicit CaptionEditVC(QWidget* parent = nullptr);
    ~CaptionEditVC() override;

    void add_srtFile_toObj();
    void saveSRTFile();

    void setLanguageComboBox();
    void to_WebTranslation();
    void translationCompleted(bool success, int statusCode, const QString& errorMessage, const QJsonObject& responseData);
    void tool_show_Contextmenu();

    // Binds the page to another document without taking ownership of it.
    void setOBJ(My_video_subORC* other);
    void srtListReloadData();
    void setTranslationInfoUI();
    bool saveToDraft();

    My_video_subORC* document() const { return m_document; }

signals:
    void returnToList();

private:
    // One line for each kind of text a read left out, with where it was.
    static QStringList skippedText(const SRT::SrtParser::ReadReport& report);
    void warnOfSkippedText(const SRT::SrtParser::ReadReport& report);

    My_video_subORC m_ownDocument;
    My_video_subORC* m_document = &m_ownDocument;
    Ui::CaptionEditVC* ui;
    TranslationPageController* m_page;
};
