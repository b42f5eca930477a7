#include "UserMainWindow.h"

UserMainWindow::UserMainWindow(QWidget* parent)
    : QWidget(parent)
{
}

UserMainWindow::~UserMainWindow() = default;
