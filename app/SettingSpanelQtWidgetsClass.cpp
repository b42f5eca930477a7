/*
 * Builds the settings window from its form, and keeps one top-level instance in
 * SETTINGSpanewin_OBJ, created on the first call and shown again on later calls.
 */
#include "SettingSpanelQtWidgetsClass.h"

SettingSpanelQtWidgetsClass* SETTINGSpanewin_OBJ = nullptr;

SettingSpanelQtWidgetsClass::SettingSpanelQtWidgetsClass(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
}

SettingSpanelQtWidgetsClass::~SettingSpanelQtWidgetsClass() = default;

void SHOW_SettingSpanelQtWidgetsClass_WIN(int)
{
    if (!SETTINGSpanewin_OBJ)
        SETTINGSpanewin_OBJ = new SettingSpanelQtWidgetsClass(nullptr);
    SETTINGSpanewin_OBJ->show();
}
