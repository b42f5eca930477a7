#include "CaptionEditVC.h"

#include "SRTQListWidget.h"
#include "SrtParser.h"
#include "TranslationPageController.h"
#include "ui_CaptionEditVC.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

CaptionEditVC::CaptionEditVC(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CaptionEditVC)
{
    ui->setupUi(this);
    m_page = new TranslationPageController(this, "CaptionEditVC", true, TranslationPageController::Widgets::of(ui));

    connect(ui->Import_pushButton, &QPushButton::clicked, this, &CaptionEditVC::add_srtFile_toObj);
    connect(ui->to_WebTranslation_pushButton, &QPushButton::clicked, this, &CaptionEditVC::to_WebTranslation);
    connect(ui->saveDraft_pushButton, &QPushButton::clicked, this, [this] { saveSRTFile(); });
    connect(ui->outSrtTyoeButtonGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { m_page->selectOutputLayout(button); });
    // The export menu is unreachable here: the page exports with "导出srt字幕".
    ui->more_toolButton->hide();
    connect(ui->more_toolButton, &QToolButton::clicked, this, [this] { tool_show_Contextmenu(); });

    m_page->setDocument(m_document);
    setLanguageComboBox();
    ui->srt_widget->addData(m_document, nullptr);
    ui->srt_widget->reloadData(true);
}

CaptionEditVC::~CaptionEditVC()
{
    // The rows write into the page's own document, which goes before the page's widgets do:
    // a time field that still has the focus finishes its edit as the page closes, so the list
    // and its rows go first, while the document is there.
    delete ui->srt_widget;
    delete ui;
}

void CaptionEditVC::add_srtFile_toObj()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("添加SRT字幕文件"),
                                                      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                                      tr("Files (*.srt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // Not in text mode: that would drop every 0x0D byte, and in UTF-16 such a byte is also
    // half of ordinary characters. The reader turns CR LF into LF itself.
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Error opening file.";
        QMessageBox::warning(this, QStringLiteral("错误"),
                             QStringLiteral("无法打开文件:") + path + QStringLiteral("\n") + file.errorString(), QMessageBox::Ok);
        return;
    }

    SRT::SrtParser::ReadReport report;
    const std::vector<SRT::SubtitleItem> cues = SRT::SrtParser::parseFile(file, QStringLiteral("UTF-8"), &report);
    if (report.notUtf8) {
        // Read as UTF-8, such a file would come in as replacement characters, and an
        // export would write them out in place of the text.
        QMessageBox::warning(this, QStringLiteral("错误"),
                             QStringLiteral("该文件不是 UTF-8 编码，未导入。请先将它另存为 UTF-8 编码的文件，再导入。"),
                             QMessageBox::Ok);
        return;
    }
    if (cues.empty()) {
        // What was skipped is all there was: the user must know where to look in the file.
        QStringList told { QStringLiteral("没有字幕内容") };
        told << skippedText(report);
        QMessageBox::warning(this, QStringLiteral("错误"), told.join(u'\n'), QMessageBox::Ok);
        return;
    }
    // Named only now: a refused file leaves the page as it was.
    ui->name_label->setText(QFileInfo(path).baseName());
    m_document->subItems.clear();
    ui->srt_widget->clear();
    m_document->subItems.reserve(qsizetype(cues.size()));
    for (const SRT::SubtitleItem& cue : cues)
        m_document->subItems.append(My_video_subItem(cue.startTime, cue.endTime, cue.text));
    ui->srt_widget->reloadData(true);
    setLanguageComboBox();
    warnOfSkippedText(report);
}

namespace {

// "a, b, c": the first few are enough to find the places in the file.
QString firstOf(const std::vector<qint64>& numbers)
{
    constexpr size_t shown = 10;
    QStringList listed;
    for (size_t i = 0; i < numbers.size() && i < shown; ++i)
        listed << QString::number(numbers[i]);
    return listed.join(QStringLiteral(", ")) + (numbers.size() > shown ? QStringLiteral(" …") : QString());
}

} // namespace

QStringList CaptionEditVC::skippedText(const SRT::SrtParser::ReadReport& report)
{
    QStringList told;
    if (!report.overlappingNumbers.empty())
        told << QStringLiteral("已跳过 %1 条与前一条重叠的字幕，编号：%2")
                    .arg(report.overlappingNumbers.size())
                    .arg(firstOf(report.overlappingNumbers));
    if (!report.strayLines.empty())
        told << QStringLiteral("已跳过 %1 处不是字幕的文字，行号：%2")
                    .arg(report.strayLines.size())
                    .arg(firstOf(report.strayLines));
    return told;
}

void CaptionEditVC::warnOfSkippedText(const SRT::SrtParser::ReadReport& report)
{
    // The user must know that the imported lines are not the whole file.
    const QStringList told = skippedText(report);
    if (!told.isEmpty())
        QMessageBox::warning(this, QStringLiteral("警告"), told.join(u'\n'), QMessageBox::Ok);
}

void CaptionEditVC::saveSRTFile()
{
    m_page->saveSRTFile();
}

void CaptionEditVC::setLanguageComboBox()
{
    m_page->setLanguageComboBox();
}

void CaptionEditVC::to_WebTranslation()
{
    m_page->to_WebTranslation();
}

void CaptionEditVC::translationCompleted(bool success, int statusCode, const QString& errorMessage,
                                         const QJsonObject& responseData)
{
    m_page->translationCompleted(success, statusCode, errorMessage, responseData);
}

void CaptionEditVC::tool_show_Contextmenu()
{
    m_page->tool_show_Contextmenu();
}

void CaptionEditVC::setOBJ(My_video_subORC* other)
{
    m_document = other;
    m_page->setDocument(other);
    setLanguageComboBox();
    ui->srt_widget->addData(other, nullptr);
    ui->srt_widget->reloadData(true);
}

void CaptionEditVC::srtListReloadData()
{
    ui->srt_widget->reloadData(true);
}

void CaptionEditVC::setTranslationInfoUI()
{
    m_page->setTranslationInfoUI();
}

bool CaptionEditVC::saveToDraft()
{
    return false;
}
