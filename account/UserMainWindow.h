#pragma once

#include <QWidget>

class UserMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserMainWindow(QWidget* parent = nullptr);
    ~UserMainWindow() override;
};
