#include "General_settings_Widgets.h"

#include "AppConstants.h"
#include "ui_General_settings_Widgets.h"

#include <QMessageBox>

General_settings_Widgets::General_settings_Widgets(QWidget* parent)
    : QWidget(parent)
    , m_settings(ORGANIZATION_Name, APPLICATION_Name)
    , ui(new Ui::General_settings_Widgets)
{
    ui->setupUi(this);
}

General_settings_Widgets::~General_settings_Widgets()
{
    delete ui;
}

void General_settings_Widgets::on_restore_pushButton_clicked()
{
    // Only the store is cleared: what the running program already holds (the session
    // token, the logged-in state) stays in force until the restart the message asks for.
    m_settings.clear();
    // On disk now, so the restart sees the cleared store whatever happens meanwhile.
    m_settings.sync();

    QMessageBox box;
    box.setText(tr("重置成功!请重启软件"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
