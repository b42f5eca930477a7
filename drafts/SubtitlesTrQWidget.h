#pragma once

#include <QWidget>

class SubtitlesTrQWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SubtitlesTrQWidget(QWidget* parent = nullptr);
    ~SubtitlesTrQWidget() override;
};
