#pragma once

#include <QWidget>

class FFMPEGTest : public QWidget
{
    Q_OBJECT
public:
    explicit FFMPEGTest(QWidget* parent = nullptr);
    ~FFMPEGTest() override;
};
