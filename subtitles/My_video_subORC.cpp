#include "My_video_subORC.h"

#include "MyTranslate_Language.h"

#include <QHash>
#include <QJsonValue>

#include <algorithm>

namespace {

// The longest time a time line can carry: the reader takes two digits of hours.
constexpr qint64 maxSrtTimeMs = 99 * 3600000LL + 59 * 60000 + 59 * 1000 + 999;

// Writes ms as "hh:mm:ss,zzz" into out[0..11]. Below 24 hours this is exactly the
// subtitle time's text form; later times keep their real hours (up to 99), and times
// the reader could not take back are clamped, so that every written time line reads back.
void writeSrtTime(qint64 ms, char* out)
{
    ms = qBound<qint64>(0, ms, maxSrtTimeMs);
    const int hours = int(ms / 3600000);
    const int minutes = int(ms / 60000 % 60);
    const int seconds = int(ms / 1000 % 60);
    const int millis = int(ms % 1000);
    out[0] = char('0' + hours / 10);
    out[1] = char('0' + hours % 10);
    out[2] = ':';
    out[3] = char('0' + minutes / 10);
    out[4] = char('0' + minutes % 10);
    out[5] = ':';
    out[6] = char('0' + seconds / 10);
    out[7] = char('0' + seconds % 10);
    out[8] = ',';
    out[9] = char('0' + millis / 100);
    out[10] = char('0' + millis / 10 % 10);
    out[11] = char('0' + millis % 10);
}

// Number of decimal digits of a non-negative value.
int decimalDigits(qint64 value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Lays out the text at out[from..] as a reader takes it back: a line of nothing but white
// space (as QString::trimmed counts it) ends a cue there, so such lines are dropped, and
// white space goes off both ends. Line ends as readers take them (LF, CR LF, CRs before a
// LF, a lone CR) become single line feeds, so that no blank line hides among them.
void tidyBody(QString& out, qsizetype from)
{
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    const qsizetype size = out.size();
    qsizetype kept = from;
    for (qsizetype line = from; line < size;) {
        qsizetype end = line;
        qsizetype firstVisible = -1;
        for (; end < size && data[end] != u'\n' && data[end] != u'\r'; ++end) {
            if (firstVisible < 0 && !QChar::isSpace(data[end]))
                firstVisible = end;
        }
        if (firstVisible >= 0) {
            const qsizetype begin = kept == from ? firstVisible : line;
            if (kept > from)
                data[kept++] = u'\n';
            if (kept != begin)
                std::copy(data + begin, data + end, data + kept); // leftwards: safe in place
            kept += end - begin;
        }
        line = end;
        while (line < size && data[line] == u'\r')
            ++line;
        if (line < size && data[line] == u'\n')
            ++line;
    }
    while (kept > from && QChar::isSpace(data[kept - 1]))
        --kept;
    out.truncate(kept);
}

// What a translation request sends of a line (toTranslationText), and so what a reply to it
// translated: the source text trimmed of white space.
QStringView sentText(const My_video_subItem& item)
{
    return QStringView(item.rawText).trimmed();
}

} // namespace

void My_video_subORC::setTranslate_languages(QString code)
{
    translate_languages.removeOne(code);
    translate_languages.prepend(code);
}

QString My_video_subORC::getTranslateShowInfo() const
{
    if (translate_languages.isEmpty())
        return QString();

    const MyTranslate_Language* table = MyTranslate_Language::shared();
    const QString sourceName = table->get_Al_Language_fromCode(sourceLanguage).zh;
    const QString targetName = table->get_Al_Language_fromCode(translate_languages.first()).zh;

    // Each line as stored, with the marker "<a id=i></a>" (11 characters plus the digits of
    // i) that the service counts too. Summed in 64 bits so that no document can overflow it.
    // One pass over the lines' lengths: cheap enough to run before every confirmation and
    // whenever the typing in a long document pauses.
    qint64 count = 0;
    for (qsizetype i = 0; i < subItems.size(); ++i)
        count += subItems.at(i).rawText.size() + 11 + decimalDigits(i);
    const qint64 points = count / 100;

    return QStringLiteral("%1 -> %2\n").arg(sourceName, targetName)
        + QStringLiteral("原文字数统计: %1\n").arg(count)
        + QStringLiteral("预估消耗积分: %1").arg(points);
}

QJsonObject My_video_subORC::toTranslationText() const
{
    QJsonObject texts;
    for (qsizetype i = 0; i < subItems.size(); ++i)
        texts.insert(QString::number(i), sentText(subItems.at(i)).toString());
    return texts;
}

void My_video_subORC::setTranslationText_fromWeb(QString language, QJsonObject texts)
{
    for (qsizetype i = 0; i < subItems.size(); ++i)
        subItems[i].translations.insert(language, texts.value(QString::number(i)).toString());
}

My_video_subORC::RequestedLines My_video_subORC::requestedLines() const
{
    RequestedLines request;
    request.serials.reserve(subItems.size());
    request.translations.reserve(subItems.size());
    for (const My_video_subItem& item : subItems) {
        request.serials.append(item.serial);
        request.translations.append(item.translations);
    }
    request.texts = toTranslationText();
    return request;
}

My_video_subORC::StoredReply My_video_subORC::setTranslationText_fromWeb(const QString& language,
                                                                        const QJsonObject& texts,
                                                                        const RequestedLines& request)
{
    QHash<quint64, qsizetype> keyOfLine;
    keyOfLine.reserve(request.serials.size());
    for (qsizetype i = request.serials.size() - 1; i >= 0; --i) // a serial listed twice: its first key
        keyOfLine.insert(request.serials.at(i), i);
    StoredReply result;
    for (My_video_subItem& item : subItems) {
        const auto found = keyOfLine.constFind(item.serial);
        if (found == keyOfLine.constEnd())
            continue;
        const QString key = QString::number(*found);
        if (sentText(item) != request.texts.value(key).toString()) {
            ++result.edited;
            continue;
        }
        // A missing translation and an empty one read alike.
        if (item.translations.value(language) != request.translations.value(*found).value(language)) {
            ++result.typed;
            continue;
        }
        item.translations.insert(language, texts.value(key).toString());
        ++result.stored;
    }
    return result;
}

My_video_subItem* My_video_subORC::itemOfUuid(const QString& uuid)
{
    const int index = indexOfUuid(uuid);
    return index < 0 ? nullptr : &subItems[index];
}

const My_video_subItem* My_video_subORC::itemOfUuid(const QString& uuid) const
{
    const int index = indexOfUuid(uuid);
    return index < 0 ? nullptr : &subItems.at(index);
}

int My_video_subORC::indexOfUuid(const QString& uuid) const
{
    for (qsizetype i = 0; i < subItems.size(); ++i) {
        if (subItems.at(i).uuid == uuid)
            return int(i);
    }
    return -1;
}

QString My_video_subORC::getSRT_string(int mode) const
{
    if (subItems.isEmpty())
        return QString();

    const bool withTranslation = !translate_languages.isEmpty() && mode != OnlyRaw;
    const QString target = withTranslation ? translate_languages.first() : QString();
    const auto translationOf = [&target](const My_video_subItem& item) -> QStringView {
        const auto it = item.translations.constFind(target);
        return it == item.translations.constEnd() ? QStringView() : QStringView(*it);
    };

    // One allocation for the whole text: the bodies plus at most 52 characters of
    // number, time line and line ends per block.
    qsizetype capacity = 0;
    for (const My_video_subItem& item : subItems) {
        capacity += 52 + 1;
        if (!withTranslation || mode == TranslationBelow || mode == TranslationAbove)
            capacity += item.rawText.size();
        if (withTranslation)
            capacity += translationOf(item).size();
    }
    QString out;
    out.reserve(capacity);

    char header[64];
    qint64 number = 0;
    for (const My_video_subItem& item : subItems) {
        // "<number>\n<start> --> <end>\n"
        ++number;
        const int digits = decimalDigits(number);
        qint64 rest = number;
        for (int d = digits - 1; d >= 0; --d) {
            header[d] = char('0' + rest % 10);
            rest /= 10;
        }
        char* p = header + digits;
        *p++ = '\n';
        writeSrtTime(item.startMs, p);
        p += 12;
        for (char c : { ' ', '-', '-', '>', ' ' })
            *p++ = c;
        writeSrtTime(item.endMs, p);
        p += 12;
        *p++ = '\n';
        out.append(QLatin1String(header, p - header));

        const qsizetype bodyStart = out.size();
        if (!withTranslation) {
            out.append(item.rawText);
        } else if (mode == TranslationBelow) {
            out.append(item.rawText).append(QLatin1Char('\n')).append(translationOf(item));
        } else if (mode == TranslationAbove) {
            out.append(translationOf(item)).append(QLatin1Char('\n')).append(item.rawText);
        } else {
            out.append(translationOf(item));
        }
        tidyBody(out, bodyStart);
        out.append(QLatin1String("\n\n"));
    }
    return out;
}
