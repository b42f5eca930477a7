#include "PointCellForm.h"

#include "ui_PointCellForm.h"

PointCellForm::PointCellForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PointCellForm)
{
    ui->setupUi(this);
}

PointCellForm::~PointCellForm()
{
    delete ui;
}
