#include "PointCellForm.h"

#include "ui_PointCellForm.h"

PointCellForm::PointCellForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PointCellForm)
{
    ui->setupUi(this);
    // The remarks come from the server: shown as written, never as markup.
    ui->name_label->setTextFormat(Qt::PlainText);
}

PointCellForm::~PointCellForm()
{
    delete ui;
}
