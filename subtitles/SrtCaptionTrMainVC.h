#pragma once

#include <QWidget>

class SrtCaptionTrMainVC : public QWidget
{
    Q_OBJECT
public:
    explicit SrtCaptionTrMainVC(QWidget* parent = nullptr);
    ~SrtCaptionTrMainVC() override;
};
