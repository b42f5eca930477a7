#include "Draft.h"

#include "AtomicFileWriter.h"
#include "IndentedJsonWriter.h"
#include "My_video_subORC.h"
#include "SrtOutputMode.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <system_error>

namespace {

const QLatin1String kId("id");
const QLatin1String kMaterialId("material_id");
const QLatin1String kMaterials("materials");
const QLatin1String kTexts("texts");
const QLatin1String kTracks("tracks");

// The text a translated segment shows in `layout`.
QString layoutText(const QString& source, const QString& translation, int layout)
{
    switch (layout) {
    case TranslationBelow:
        return source + QLatin1Char('\n') + translation;
    case TranslationAbove:
        return translation + QLatin1Char('\n') + source;
    default:
        return translation;
    }
}

// The draft's name comes from the editor's index; a separator in it must not lead the
// backup out of its folder.
QString fileNameSafe(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

// File systems take names of at most 255 bytes (UTF-16 units on Windows, never more than
// the UTF-8 bytes).
constexpr qsizetype kMaxFileNameBytes = 255;

qsizetype fileNameBytes(const QString& name)
{
    return qMax(QFile::encodeName(name).size(), name.toUtf8().size());
}

// The longest start of `name` that fits in `budget` bytes, cut between characters.
QString fitted(const QString& name, qsizetype budget)
{
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        const bool pair = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        used += fileNameBytes(name.mid(i, length));
        if (used > budget)
            return name.left(i);
        i += length;
    }
    return name;
}

} // namespace

bool Draft::readFile(QString path)
{
    QFile file(path);
    // Read in binary and drop carriage returns only when there are any: the same bytes
    // as text mode gives, without its character-by-character pass over a large draft.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        errorString = QStringLiteral("无法打开文件:") + path;
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.contains('\r'))
        bytes.removeIf([](char c) { return c == '\r'; });
    QJsonDocument document = QJsonDocument::fromJson(bytes);
    bytes.clear();
    if (document.isNull() || !document.isObject()) {
        errorString = QStringLiteral("无法解析 JSON 数据:") + path;
        return false;
    }
    json = document.object();
    filePath = path;
    qDebug().noquote() << "草稿项目路径" << path;
    readGetInit();
    return true;
}

void Draft::readGetInit()
{
    texts.clear();
    tracks.clear();
    m_textIndex.clear();

    const QJsonArray materialTexts = json.value(kMaterials).toObject().value(kTexts).toArray();
    texts.reserve(materialTexts.size());
    for (const QJsonValue& material : materialTexts)
        texts.append(Draft_Text(material.toObject()));
    // Backwards, so that the first material of an id wins.
    m_textIndex.reserve(texts.size());
    for (qsizetype i = texts.size() - 1; i >= 0; --i)
        m_textIndex.insert(texts.at(i).id, i);

    const QJsonArray allTracks = json.value(kTracks).toArray();
    for (const QJsonValue& value : allTracks) {
        const QJsonObject track = value.toObject();
        if (track.value(QLatin1String("attribute")).toInt(0) == 0
            && track.value(QLatin1String("type")).toString() == QLatin1String("text"))
            tracks.append(Draft_track(track));
    }
}

qsizetype Draft::indexOfText(const QString& id) const
{
    const auto hit = m_textIndex.constFind(id);
    if (hit != m_textIndex.constEnd() && *hit < texts.size() && texts.at(*hit).id == id)
        return *hit;
    // Not indexed, or `texts` was changed since: look the slow way.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts.at(i).id == id)
            return i;
    }
    return -1;
}

Draft_Text Draft::get_Text_fromId(const QString& id) const
{
    const qsizetype index = indexOfText(id);
    return index < 0 ? Draft_Text() : texts.at(index);
}

QString Draft::generateUpperCaseUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool Draft::saveDraft(const My_video_subORC& subtitles, int layout)
{
    if (filePath.isEmpty()) {
        // Never read: there is nothing to back up and nowhere to write.
        errorString = QStringLiteral("无法保存文件:") + filePath;
        return false;
    }
    if (subtitles.translate_languages.isEmpty()) {
        errorString = QStringLiteral("错误:没有选择目标语言");
        return false;
    }
    if (!backupDraft())
        return false;

    const QString language = subtitles.translate_languages.first();
    // The first line of each id, as the document's own lookup would find it.
    QHash<QString, const My_video_subItem*> lineOfId;
    lineOfId.reserve(subtitles.subItems.size());
    for (qsizetype i = subtitles.subItems.size() - 1; i >= 0; --i)
        lineOfId.insert(subtitles.subItems.at(i).uuid, &subtitles.subItems.at(i));

    QJsonObject root = json;
    QJsonObject materials = root.value(kMaterials).toObject();
    QJsonArray materialTexts = materials.value(kTexts).toArray();
    QJsonArray allTracks = root.value(kTracks).toArray();

    for (const Draft_track& source : tracks) {
        QJsonObject track = source.json;
        track.insert(kId, generateUpperCaseUuid());
        QJsonArray newSegments;
        for (const Draft_segment_text& sourceSegment : source.segments) {
            // A segment without its material, or whose line the user deleted, has no
            // text to show: it is left out rather than pointing at an empty material.
            const qsizetype materialIndex = indexOfText(sourceSegment.material_id);
            const My_video_subItem* line = lineOfId.value(sourceSegment.material_id);
            if (materialIndex < 0 || !line)
                continue;
            const QString text = layoutText(line->rawText, line->translations.value(language), layout);

            QJsonObject material = texts.at(materialIndex).get_content_from_tr(text);
            const QString materialId = generateUpperCaseUuid();
            material.insert(kId, materialId);
            materialTexts.append(material);

            QJsonObject segment = sourceSegment.json;
            segment.insert(kId, generateUpperCaseUuid());
            segment.insert(kMaterialId, materialId);
            newSegments.append(segment);
        }
        track.insert(QLatin1String("segments"), newSegments);
        allTracks.append(track);
    }
    materials.insert(kTexts, materialTexts);
    root.insert(kMaterials, materials);
    root.insert(kTracks, allTracks);
    return saveFile_base(root);
}

bool Draft::saveRawDraft()
{
    return saveFile_base(json);
}

bool Draft::saveFile_base(const QJsonObject& root)
{
    const QString cannotSave = QStringLiteral("无法保存文件:") + filePath;
    if (filePath.isEmpty()) {
        errorString = cannotSave;
        return false;
    }
    // Written in pieces: a large draft's indented text is several times its object.
    const auto produce = [&root](QIODevice& file) { return IndentedJsonWriter::write(root, file); };
    const AtomicFileWriter::Result result
        = AtomicFileWriter::write(filePath, produce, AtomicFileWriter::RefusedFolder::WriteInPlace);
    if (result)
        return true;
    qDebug().noquote() << cannotSave << result.errorString << result.previousKept;
    errorString = cannotSave;
    // A failed atomic write never touched the file; after an in-place one, say what became
    // of it. The system's reason comes on the next line either way.
    if (!result.previousKept) {
        errorString += QStringLiteral("\n草稿可能已损坏：") + result.errorString;
        if (!m_lastBackup.isEmpty())
            errorString += QStringLiteral("\n备份在：") + m_lastBackup;
    } else if (result.inPlace) {
        errorString += QStringLiteral("\n草稿未改动：") + result.errorString;
    } else {
        errorString += QLatin1Char('\n') + result.errorString;
    }
    return false;
}

bool Draft::backupDraft()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                               .filePath(QStringLiteral("Quillcast/backupDraft"));
    errno = 0;
    const bool folderMade = QDir().mkpath(folder);
    const int folderError = errno;

    const QFileInfo content(filePath);
    const QString baseName = content.baseName();
    const QString suffix = QLatin1Char('.') + content.suffix();
    qDebug().noquote() << "备份草稿" << draftName << filePath << baseName;

    const QDir backups(folder);
    const QString safeName = fileNameSafe(draftName);
    // The draft's name gives way to the rest, numbering included, when the whole would
    // be too long a file name: the backup must be made for the draft to be written.
    const auto backupName = [&](int n) {
        QString rest = QLatin1Char('_') + baseName;
        if (n > 0)
            rest += QLatin1Char('_') + QString::number(n);
        rest += suffix;
        return fitted(safeName, kMaxFileNameBytes - fileNameBytes(rest)) + rest;
    };
    QString name = backupName(0);
    for (int n = 1; QFile::exists(backups.filePath(name)); ++n)
        name = backupName(n);
    const QString target = backups.filePath(name);

    QFile source(filePath);
    if (!folderMade || !source.copy(target)) {
        qDebug() << "文件拷贝失败";
        errorString = QStringLiteral("无法备份草稿:") + target;
        // The system's reason on the next line, as a failed write gives it.
        const QString reason = folderMade ? source.errorString()
            : folderError != 0           ? QString::fromLocal8Bit(std::generic_category().message(folderError))
                                         : QString();
        if (!reason.isEmpty())
            errorString += QLatin1Char('\n') + reason;
        return false;
    }
    qDebug().noquote() << "文件拷贝成功：" + target;
    m_lastBackup = target;
    return true;
}
