#include "JianyingDraftListCell.h"

#include "DraftsInfo.h"
#include "ui_JianyingDraftListCell.h"

#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QTime>

#include <algorithm>
#include <utility>

namespace {

constexpr int kThumbnailSide = 120;
constexpr int kCoverArea = 60;

// The size that scaling `full` by the smaller of 120/width and 120/height gives: the
// longer side becomes 120, the shorter one keeps the aspect ratio (truncated).
QSize thumbnailSize(const QSize& full)
{
    const double factor = std::min(double(kThumbnailSide) / full.width(), double(kThumbnailSide) / full.height());
    const QSize wanted(int(full.width() * factor), int(full.height() * factor));
    return full.scaled(wanted, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
}

} // namespace

JianyingDraftListCell::JianyingDraftListCell(const DraftsInfo* entry, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::JianyingDraftListCell)
{
    ui->setupUi(this);

    // A 60 x 60 window on the middle of the thumbnail, filled when first painted.
    m_coverPath = entry->draft_cover;
    ui->image_label->setPixmap(QPixmap());
    ui->image_label->installEventFilter(this);
    ui->image_label->setAlignment(Qt::AlignCenter);
    ui->image_label->setFixedSize(kCoverArea, kCoverArea);
    ui->image_label->setScaledContents(false);

    // The name comes from the editor's index: shown as written, never as markup.
    ui->name_label->setTextFormat(Qt::PlainText);
    ui->name_label->setText(entry->draft_name);
    ui->size_label->setText(formatSize(entry->draft_timeline_materials_size));
    ui->duration_label->setText(formatDuration(entry->tm_duration));
    ui->time_label->setText(formatTimestamp(entry->tm_draft_modified));
}

JianyingDraftListCell::~JianyingDraftListCell()
{
    delete ui;
}

bool JianyingDraftListCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->image_label && event->type() == QEvent::Paint) {
        ui->image_label->removeEventFilter(this);
        // Set before the label paints, so this very paint shows the cover.
        ui->image_label->setPixmap(coverThumbnail(std::exchange(m_coverPath, QString())));
    }
    return QWidget::eventFilter(watched, event);
}

QPixmap JianyingDraftListCell::coverThumbnail(const QString& path)
{
    if (path.isEmpty())
        return QPixmap();
    QImageReader reader(path);
    const QSize full = reader.size();
    QImage image;
    if (full.isValid() && !full.isEmpty()) {
        // Decoded straight at the thumbnail's size: a JPEG cover then costs a fraction of
        // a full decode, which matters for a list of hundreds of drafts.
        reader.setScaledSize(thumbnailSize(full));
        image = reader.read();
    } else {
        // A format that does not tell its size up front: decode, then scale.
        image = reader.read();
        if (!image.isNull())
            image = image.scaled(thumbnailSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(std::move(image));
}

QString formatSize(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes < kKilo)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < kMega)
        return QStringLiteral("%1 KB").arg(double(bytes) / kKilo, 0, 'f', 2);
    if (bytes < kGiga)
        return QStringLiteral("%1 MB").arg(double(bytes) / kMega, 0, 'f', 2);
    return QStringLiteral("%1 GB").arg(double(bytes) / kGiga, 0, 'f', 2);
}

QString formatDuration(qint64 microseconds)
{
    constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
    // Reduced to one day first, so that no length overflows QTime's int seconds; the
    // time of day that results is the same.
    const qint64 seconds = (microseconds / 1000000) % kSecondsPerDay;
    return QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
}

QString formatTimestamp(qint64 microseconds)
{
    return QDateTime::fromMSecsSinceEpoch(microseconds / 1000).toString(QStringLiteral("MM/dd"));
}
