#pragma once

#include <QSettings>
#include <QWidget>

namespace Ui {
class General_settings_Widgets;
}

// "通用设置" tab of the settings window: one button that clears every stored setting.
class General_settings_Widgets : public QWidget
{
    Q_OBJECT
public:
    explicit General_settings_Widgets(QWidget* parent = nullptr);
    ~General_settings_Widgets() override;

private slots:
    void on_restore_pushButton_clicked();

private:
    QSettings m_settings;
    Ui::General_settings_Widgets* ui;
};
