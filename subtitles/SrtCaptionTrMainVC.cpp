/*
 * Builds the plain-SRT page's widgets from its designer form, and deletes that form with the page.
 */
#include "SrtCaptionTrMainVC.h"

#include "CaptionEditVC.h"
#include "ui_SrtCaptionTrMainVC.h"

SrtCaptionTrMainVC::SrtCaptionTrMainVC(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SrtCaptionTrMainVC)
{
    ui->setupUi(this);
}

SrtCaptionTrMainVC::~SrtCaptionTrMainVC()
{
    delete ui;
}
