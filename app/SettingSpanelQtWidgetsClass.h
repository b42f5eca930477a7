#pragma once

#include "ui_SettingSpanelQtWidgetsClass.h"

#include <QWidget>

// Settings window: "通用设置" with the store reset, and the empty "下载设置" tab it opens on.
class SettingSpanelQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit SettingSpanelQtWidgetsClass(QWidget* parent = nullptr);
    ~SettingSpanelQtWidgetsClass() override;

private:
    Ui_SettingSpanelQtWidgetsClassClass ui;
};

// The separate top-level settings window, created by the first call and never deleted.
extern SettingSpanelQtWidgetsClass* SETTINGSpanewin_OBJ;

// Shows the top-level settings window, creating it on the first call; the argument is not used.
void SHOW_SettingSpanelQtWidgetsClass_WIN(int);
