// A draft index ("root_meta_info.json") read as the draft list reads it: one entry per
// element of "all_draft_store", and the texts of its row (the cover is left out: it is
// read from a path).
#include "DraftsInfo.h"
#include "FuzzSupport.h"
#include "JianyingDraftListCell.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (document.isNull() || !document.isObject())
        return 0;
    const QJsonArray store = document.object().value(QLatin1String("all_draft_store")).toArray();
    QList<DraftsInfo> drafts;
    for (const QJsonValue& element : store) {
        DraftsInfo entry;
        entry.setFromJson(element.toObject());
        if (entry.isRead || !entry.subtitles.subItems.isEmpty())
            fuzz::fail("an index entry is born read");
        if (formatSize(entry.draft_timeline_materials_size).isEmpty()
            || formatDuration(entry.tm_duration).size() != 8)
            fuzz::fail("a row's size or length text is not whole");
        (void)formatTimestamp(entry.tm_draft_modified);
        drafts.append(entry);
    }
    if (drafts.size() != store.size())
        fuzz::fail("not one entry per index element");
    return 0;
}
