#include "SrtCaptionTrMainVC.h"

SrtCaptionTrMainVC::SrtCaptionTrMainVC(QWidget* parent)
    : QWidget(parent)
{
}

SrtCaptionTrMainVC::~SrtCaptionTrMainVC() = default;
