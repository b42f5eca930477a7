#include "SubtitlesTrQWidget.h"

SubtitlesTrQWidget::SubtitlesTrQWidget(QWidget* parent)
    : QWidget(parent)
{
}

SubtitlesTrQWidget::~SubtitlesTrQWidget() = default;
