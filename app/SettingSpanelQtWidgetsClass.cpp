#include "SettingSpanelQtWidgetsClass.h"

SettingSpanelQtWidgetsClass::SettingSpanelQtWidgetsClass(QWidget* parent)
    : QWidget(parent)
{
}

SettingSpanelQtWidgetsClass::~SettingSpanelQtWidgetsClass() = default;
