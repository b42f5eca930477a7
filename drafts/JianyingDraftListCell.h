#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>

class DraftsInfo;

namespace Ui {
class JianyingDraftListCell;
}

// One row of the draft list: the draft's cover, name, size, length and date of last
// change. It copies what it shows when it is built and keeps no pointer to its entry.
// The cover is decoded when the row is first painted: of a list of hundreds of drafts,
// only the rows that come into view pay for their picture.
class JianyingDraftListCell : public QWidget
{
    Q_OBJECT
public:
    explicit JianyingDraftListCell(const DraftsInfo* entry, QWidget* parent = nullptr);
    ~JianyingDraftListCell() override;

    // The cover at `path` scaled so that its longer side is 120 pixels; null when the
    // file cannot be loaded as an image.
    static QPixmap coverThumbnail(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::JianyingDraftListCell* ui;
    QString m_coverPath; // the cover to show at the first paint
};

// The texts of a row's labels.
// "512 B", "1.50 KB", "73.00 MB", "1.00 GB": 1024-based units, two decimals past bytes.
QString formatSize(qint64 bytes);
// "hh:mm:ss" of the whole seconds of a length in microseconds; 24 hours wrap to 00:00:00.
QString formatDuration(qint64 microseconds);
// "MM/dd" of an instant in microseconds since the Unix epoch, in local time.
QString formatTimestamp(qint64 microseconds);
