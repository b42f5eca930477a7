#pragma once

#include <QWidget>

namespace Ui {
class SrtCaptionTrMainVC;
}

// The main window's page for plain SRT files: a frame around one CaptionEditVC.
class SrtCaptionTrMainVC : public QWidget
{
    Q_OBJECT
public:
    explicit SrtCaptionTrMainVC(QWidget* parent = nullptr);
    ~SrtCaptionTrMainVC() override;

private:
    Ui::SrtCaptionTrMainVC* ui;
};
