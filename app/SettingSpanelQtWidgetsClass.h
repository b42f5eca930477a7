#pragma once

#include <QWidget>

class SettingSpanelQtWidgetsClass : public QWidget
{
    Q_OBJECT
public:
    explicit SettingSpanelQtWidgetsClass(QWidget* parent = nullptr);
    ~SettingSpanelQtWidgetsClass() override;
};
