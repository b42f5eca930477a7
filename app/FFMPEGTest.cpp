#include "FFMPEGTest.h"

FFMPEGTest::FFMPEGTest(QWidget* parent)
    : QWidget(parent)
{
}

FFMPEGTest::~FFMPEGTest() = default;
