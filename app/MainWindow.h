#pragma once

#include "FFMPEGTest.h"
#include "SettingSpanelQtWidgetsClass.h"
#include "SrtCaptionTrMainVC.h"
#include "SubtitlesTrQWidget.h"
#include "UserMainWindow.h"

#include <QList>
#include <QMainWindow>

class QColor;
class QSize;
class QToolButton;

namespace Ui {
class MainWindow;
}

// The program's only top-level window: side buttons on the left switch the pages
// of a stacked widget on the right.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void toUserWnd();
    void toSettingWnd();
    void toAvs_Wnd();
    void toHome_Wnd();
    void toffmpeg_Wnd();
    void toSR_Wnd();
    void toSubtitlestr_Wnd();
    void toSrtCaptionTrMainVC_Wnd();

    // Highlights the side button whose "current" property equals `index`
    // and makes its text the window title.
    void setCurrentButton(int index);

private slots:
    void on_action_triggered();
    void on_action_2_triggered();
    void on_toMoreTool_toolButton_clicked();

private:
    Ui::MainWindow* ui;
    int m_currentIndex = 0;
    QList<QToolButton*> m_highlightButtons;

    // Pages, held by value; destroyed in reverse order before the base deletes the form.
    UserMainWindow m_userMainWindow;
    SettingSpanelQtWidgetsClass m_settingsWindow;
    FFMPEGTest m_ffmpegTest;
    FFMPEGTest m_ffmpegTest2;
    SubtitlesTrQWidget m_subtitlesTrQWidget;
    SrtCaptionTrMainVC m_srtCaptionTrMainVC;
};

// Draws a side-button icon from an SVG resource, tinted in `color` when `tint` is set.
void setSvgIcon(QToolButton* button, const QString& svgPath, const QColor& color, const QSize& iconSize, bool tint);
