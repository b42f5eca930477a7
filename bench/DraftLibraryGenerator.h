#pragma once

// A Movies folder holding a Jianying draft index of many drafts, each with a cover of its
// own, as the draft list page reads it. The covers are written once into the build tree
// (bench-data/draft-covers) and reused; the index names them.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSize>
#include <QString>

namespace DraftLibraryGenerator {

// A 1920 x 1080 frame-like picture: a gradient that differs per draft, a few shapes and
// fine detail, so that it compresses like a video frame rather than like a flat colour.
inline QImage makeCover(int number, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((number * 37) % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv((number * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((number * 13 + i * 29) % 360, 180, 200, 160));
        painter.setPen(Qt::NoPen);
        const int d = 80 + (number * 7 + i * 53) % 400;
        painter.drawEllipse((number * 97 + i * 311) % size.width(), (number * 61 + i * 173) % size.height(), d, d);
    }
    painter.setPen(QColor(255, 255, 255, 90));
    for (int y = 0; y < size.height(); y += 6)
        painter.drawLine(0, y, size.width(), y + (y * number) % 40);
    painter.end();
    return image;
}

// The cover folder, filled with `count` JPEG covers when any is missing; empty on failure.
inline QString prepareCovers(int count, const QSize& size)
{
    const QString folder = QCoreApplication::applicationDirPath()
        + QStringLiteral("/../bench-data/draft-covers-%1x%2").arg(size.width()).arg(size.height());
    if (!QDir().mkpath(folder))
        return QString();
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("cover_%1.jpg").arg(i));
        if (!QFile::exists(path) && !makeCover(i, size).save(path, "JPG"))
            return QString();
    }
    return QDir(folder).absolutePath();
}

// Writes "<movies>/JianyingPro/User Data/Projects/com.lveditor.draft/root_meta_info.json"
// naming `count` drafts with the covers of `coverFolder`.
inline bool writeIndex(const QString& movies, const QString& coverFolder, int count)
{
    const QString projects = QDir(movies).filePath(QStringLiteral("JianyingPro/User Data/Projects/com.lveditor.draft"));
    if (!QDir().mkpath(projects))
        return false;
    QJsonArray store;
    for (int i = 0; i < count; ++i) {
        const QString draft = QDir(projects).filePath(QStringLiteral("Draft %1").arg(i));
        store.append(QJsonObject {
            { "draft_name", QStringLiteral("草稿 %1").arg(i) },
            { "draft_json_file", draft + QStringLiteral("/draft_content.json") },
            { "draft_fold_path", draft },
            { "draft_cover", QDir(coverFolder).filePath(QStringLiteral("cover_%1.jpg").arg(i)) },
            { "draft_timeline_materials_size", qint64(1048576) * (i + 1) + i },
            { "tm_duration", qint64(61500000) * (i + 1) },
            { "tm_draft_modified", qint64(1700000000000000) + qint64(i) * 86400000000 },
        });
    }
    QFile index(QDir(projects).filePath(QStringLiteral("root_meta_info.json")));
    const QByteArray bytes = QJsonDocument(QJsonObject { { "all_draft_store", store } }).toJson();
    return index.open(QIODevice::WriteOnly | QIODevice::Truncate) && index.write(bytes) == bytes.size();
}

} // namespace DraftLibraryGenerator
