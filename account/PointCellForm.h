#pragma once

#include <QWidget>

namespace Ui {
class PointCellForm;
}

// One row of the points history.
class PointCellForm : public QWidget
{
    Q_OBJECT
public:
    explicit PointCellForm(QWidget* parent = nullptr);
    ~PointCellForm() override;

private:
    // The row has no behaviour of its own: the points page fills its labels.
    friend class PointForm;
    Ui::PointCellForm* ui;
};
