/*
 * Builds the program's main window and switches its pages. Side buttons get SVG icons drawn by
 * setSvgIcon and a "current" number, and the pages go into the stacked widget. Each button's slot
 * shows a page and calls setCurrentButton, which restyles the highlightable buttons and sets the
 * window title. Button styles come from the shared sheets styleSheet01 and styleSheet02, whose
 * placeholder colour accentStyleSheet rewrites to the accent on first use. Two menu actions and
 * the more-tools button open pages of the web site in the system browser.
 */
#include "MainWindow.h"

#include "AppConstants.h"
#include "ui_MainWindow.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QUrl>

#include <cmath>

namespace {

// The shared style sheets carry a placeholder colour; the accent replaces it in place,
// so after the first use the constant already holds the accent colour.
const QString& accentStyleSheet(QString& sheet)
{
    // The global sheet itself is changed, so later calls find no placeholder left and return the
    // same text unchanged.
    sheet.replace(QLatin1String("#0099cc"), MY_DIY_Color_MAIN, Qt::CaseSensitive);
    return sheet;
}

void openWebPage(const std::string& address)
{
    // TolerantMode lets QUrl accept and correct small mistakes in the address, such as stray
    // spaces, instead of rejecting it.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address.c_str()), QUrl::TolerantMode));
}

} // namespace

// The button's text becomes its tool tip, and each button is fixed at 45 by 30 pixels with the
// normal sheet; setCurrentButton later gives the highlighted one styleSheet02.
void setSvgIcon(QToolButton* button, const QString& svgPath, const QColor& color, const QSize& iconSize, bool tint)
{
    button->setToolTip(button->text());
    button->setIconSize(iconSize);
    button->setFixedSize(45, 30);
    button->setStyleSheet(accentStyleSheet(styleSheet01));

    // QSvgRenderer warns about a path it cannot open; a missing icon just stays empty
    // and transparent.
    QSvgRenderer renderer;
    if (QFile::exists(svgPath))
        renderer.load(svgPath);
    // Drawn at eight times the icon size; Qt scales it down when it paints.
    const QSize imageSize(int(std::round(iconSize.width() * 8.0)), int(std::round(iconSize.height() * 8.0)));
    // The transparent fill matters for the SourceIn tint below: only pixels the SVG covered have
    // alpha, so only they take the colour.
    QImage image(imageSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(image.rect()));
    // SourceIn keeps each pixel's alpha and takes the fill's colour, so the shape keeps its
    // antialiased edges but becomes flat accent. With tint false the SVG keeps its own colours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    if (tint)
        painter.fillRect(image.rect(), color);
    painter.end();

    button->setIcon(QIcon(QPixmap::fromImage(image)));
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    // Left empty until setCurrentButton, at the end of the constructor, titles the window with the
    // highlighted button's text.
    setWindowTitle(QString());

    const QColor accent(MY_DIY_Color_MAIN);
    const QSize iconSize(25, 25);
    setSvgIcon(ui->home_toolButton, QStringLiteral(":/new/1_1image/Resource/image/Tessaro/house.svg"), accent, iconSize, true);
    setSvgIcon(ui->setting_toolButton, QStringLiteral(":/new/1_1image/Resource/image/Tessaro/gearshape.svg"), accent, iconSize, true);
    setSvgIcon(ui->user_toolButton, QStringLiteral(":/new/1_1image/Resource/image/Tessaro/person.crop.circle.fill.svg"), accent, iconSize, true);
    // 0.7 of 25 is 17.5, rounded to 18, so this icon is 18 by 18 and is drawn at 144 by 144.
    setSvgIcon(ui->toMoreTool_toolButton, QStringLiteral(":/new/prefix1/Resource/image/Lumenpane/link.svg"), accent,
               QSize(int(std::round(iconSize.width() * 0.7)), int(std::round(iconSize.height() * 0.7))), true);
    setSvgIcon(ui->SR_toolButton, QStringLiteral(":/new/1_1image/Resource/image/Lumenpane/1.1/icloud.and.arrow.down.fill.svg"), accent, iconSize, true);
    setSvgIcon(ui->to_subtitlestr_Button, QStringLiteral(":/new/1_1image/Resource/image/QuillcastJianying.svg"), accent, iconSize, false);
    setSvgIcon(ui->to_srtcaptiontrmainvc_toolButton, QStringLiteral(":/new/1_1image/Resource/image/QuillcastSRT.svg"), accent, iconSize, false);

    // Each number matches what that button's slot passes to setCurrentButton. The more-tools
    // button gets 100, which no slot passes.
    const std::pair<QToolButton*, int> currents[] = {
        { ui->home_toolButton, 0 }, { ui->avs_toolButton, 1 }, { ui->SR_toolButton, 5 },
        { ui->to_subtitlestr_Button, 6 }, { ui->to_srtcaptiontrmainvc_toolButton, 7 },
        { ui->ffmpeg_toolButton, 4 }, { ui->toMoreTool_toolButton, 100 },
        { ui->setting_toolButton, 2 }, { ui->user_toolButton, 3 },
    };
    for (const auto& [button, current] : currents)
        button->setProperty("current", current);
    ui->avs_toolButton->hide();
    ui->setting_toolButton->hide();
    ui->ffmpeg_toolButton->hide();
    ui->SR_toolButton->hide();

    // Only these buttons are restyled by setCurrentButton. The avs, ffmpeg, SR and more-tools
    // buttons keep the style they already have.
    m_highlightButtons = { ui->home_toolButton, ui->setting_toolButton, ui->user_toolButton,
                           ui->to_subtitlestr_Button, ui->to_srtcaptiontrmainvc_toolButton };

    // m_ffmpegTest is not added here, so only the second preview page can be shown.
    ui->stackedWidget->addWidget(&m_ffmpegTest2);
    ui->stackedWidget->addWidget(&m_settingsWindow);
    ui->stackedWidget->addWidget(&m_userMainWindow);
    ui->stackedWidget->addWidget(&m_subtitlesTrQWidget);
    ui->stackedWidget->addWidget(&m_srtCaptionTrMainVC);

    connect(ui->home_toolButton, &QToolButton::clicked, this, &MainWindow::toHome_Wnd);
    connect(ui->avs_toolButton, &QToolButton::clicked, this, &MainWindow::toAvs_Wnd);
    connect(ui->setting_toolButton, &QToolButton::clicked, this, &MainWindow::toSettingWnd);
    connect(ui->user_toolButton, &QToolButton::clicked, this, &MainWindow::toUserWnd);
    connect(ui->ffmpeg_toolButton, &QToolButton::clicked, this, &MainWindow::toffmpeg_Wnd);
    connect(ui->SR_toolButton, &QToolButton::clicked, this, &MainWindow::toSR_Wnd);
    connect(ui->to_subtitlestr_Button, &QToolButton::clicked, this, &MainWindow::toSubtitlestr_Wnd);
    connect(ui->to_srtcaptiontrmainvc_toolButton, &QToolButton::clicked, this, &MainWindow::toSrtCaptionTrMainVC_Wnd);

    ui->version_label->setText(QCoreApplication::applicationVersion());

    // The window opens on the subtitles page. Index 6 highlights that page's button and titles the
    // window with its text.
    ui->stackedWidget->setCurrentWidget(&m_subtitlesTrQWidget);
    setCurrentButton(6);
}

MainWindow::~MainWindow()
{
    // As the pages go, the stack would make the next one current and show it; a shown
    // page may start requests or boxes while the window is being torn down.
    hide();
    delete ui;
}

void MainWindow::toHome_Wnd()
{
    ui->stackedWidget->setCurrentWidget(ui->home_Whm);
    setCurrentButton(0);
}

void MainWindow::toAvs_Wnd()
{
    // The first frame preview form is not in the stack: the current page stays.
    ui->stackedWidget->setCurrentWidget(&m_ffmpegTest);
    // No highlightable button carries 1, so every listed button gets the normal sheet and the
    // window title is left as it was.
    setCurrentButton(1);
}

void MainWindow::toSettingWnd()
{
    ui->stackedWidget->setCurrentWidget(&m_settingsWindow);
    // The settings button is hidden but listed, so it is still highlighted and its text becomes
    // the title.
    setCurrentButton(2);
}

void MainWindow::toUserWnd()
{
    ui->stackedWidget->setCurrentWidget(&m_userMainWindow);
    setCurrentButton(3);
}

void MainWindow::toffmpeg_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_ffmpegTest2);
    // ffmpeg_toolButton carries 4 but is not listed, so here too no button is highlighted and the
    // title stays.
    setCurrentButton(4);
}

void MainWindow::toSR_Wnd()
{
}

void MainWindow::toSubtitlestr_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_subtitlesTrQWidget);
    setCurrentButton(6);
}

void MainWindow::toSrtCaptionTrMainVC_Wnd()
{
    ui->stackedWidget->setCurrentWidget(&m_srtCaptionTrMainVC);
    setCurrentButton(7);
}

void MainWindow::setCurrentButton(int index)
{
    m_currentIndex = index;
    // Every listed button's sheet is rewritten on each call, so the previous highlight clears
    // without being remembered. Should two buttons share an index, both would be highlighted and
    // the later one's text would win the title.
    for (QToolButton* button : qAsConst(m_highlightButtons)) {
        if (button->property("current").toInt() == index) {
            button->setStyleSheet(accentStyleSheet(styleSheet02));
            setWindowTitle(button->text());
        } else {
            button->setStyleSheet(accentStyleSheet(styleSheet01));
        }
    }
}

void MainWindow::on_action_triggered()
{
    qDebug() << "点击";
    openWebPage(TO_URL_ABOUTUS);
}

void MainWindow::on_action_2_triggered()
{
    qDebug() << "点击";
    openWebPage(TO_URL_license);
}

void MainWindow::on_toMoreTool_toolButton_clicked()
{
    openWebPage(TO_URL_MoreAPP);
}
