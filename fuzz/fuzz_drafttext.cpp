// One text material's content, in either form, read as the draft reader reads it and
// rewritten as the draft writer rewrites it for a translation.
#include "Draft_Text.h"
#include "FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString content = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonObject material { { QStringLiteral("id"), QStringLiteral("M1") },
                           { QStringLiteral("content"), content },
                           { QStringLiteral("extra"), 7 } };
    const Draft_Text text(material);
    if (text.id != QLatin1String("M1") || text.content != content || text.json != material)
        fuzz::fail("the material's fields are not as read");

    // A translation with a line feed and a quote, but nothing of the rich-text markers.
    const QString translation = QStringLiteral("译\"文\n2");
    const QJsonObject rewritten = text.get_content_from_tr(translation);
    if (rewritten.value(QLatin1String("extra")) != material.value(QLatin1String("extra")))
        fuzz::fail("a member of the material was not carried");
    const Draft_Text again(rewritten);

    if (content.startsWith(QLatin1Char('{'))) {
        const QJsonDocument inner = QJsonDocument::fromJson(content.toUtf8());
        if (inner.isNull()) {
            if (again.content != content)
                fuzz::fail("content that does not parse was changed");
            return 0;
        }
        if (again.texts != QStringList { translation })
            fuzz::fail("the rewritten JSON content does not show the translation");
        const QJsonObject newInner = QJsonDocument::fromJson(again.content.toUtf8()).object();
        const QJsonArray range { 0, qint64(translation.size()) };
        for (const QJsonValue& style : newInner.value(QLatin1String("styles")).toArray()) {
            if (style.toObject().value(QLatin1String("range")).toArray() != range)
                fuzz::fail("a style does not cover the whole translation");
        }
        return 0;
    }

    // Rich text: the first piece shows the translation, every later one is empty, and
    // nothing outside the pieces changed.
    QStringList expected;
    for (qsizetype i = 0; i < text.texts.size(); ++i)
        expected << (i == 0 ? translation : QString());
    if (again.texts != expected)
        fuzz::fail("the rewritten rich text does not show the translation in its first piece");
    if (text.texts.isEmpty() && again.content != content)
        fuzz::fail("rich text without pieces was changed");
    return 0;
}
