#include "SrtParser.h"

#include <QDebug>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>

#include <limits>

namespace SRT {
namespace {

// Finds the cues in the decoded text of one whole file.
class Scanner
{
public:
    explicit Scanner(QStringView text)
        : m_text(text)
        , m_data(text.utf16())
        , m_size(text.size())
    {
    }

    // The kept cues; the numbers of the dropped ones go to `skipped`.
    std::vector<SubtitleItem> run(std::vector<qint64>& skipped);

private:
    bool isDigit(qsizetype i) const { return m_data[i] >= u'0' && m_data[i] <= u'9'; }
    int digits(qsizetype i, int count) const
    {
        int value = 0;
        for (int k = 0; k < count; ++k)
            value = value * 10 + (m_data[i + k] - u'0');
        return value;
    }
    qsizetype lineEnd(qsizetype from) const
    {
        const qsizetype end = m_text.indexOf(u'\n', from);
        return end < 0 ? m_size : end;
    }
    // The line from `from` holds nothing but spaces and tabs: users and players see a
    // blank line, so it ends a cue like an empty one.
    bool isBlankLine(qsizetype from) const
    {
        for (qsizetype i = from; i < m_size && m_data[i] != u'\n'; ++i) {
            if (m_data[i] != u' ' && m_data[i] != u'\t')
                return false;
        }
        return true;
    }
    // Where the line after the one at `from` starts (the end of the text after the last line).
    qsizetype nextLine(qsizetype from) const { return qMin(lineEnd(from) + 1, m_size); }
    bool readTime(qsizetype at, qint64* ms) const;
    bool readTimeLine(qsizetype at, qint64* start, qint64* end) const;
    bool readNumber(qsizetype from, qsizetype to, qint64* number) const;

    QStringView m_text;
    const char16_t* m_data;
    qsizetype m_size;
};

// "hh:mm:ss,zzz" at `at`; minutes and seconds are not limited to 59.
bool Scanner::readTime(qsizetype at, qint64* ms) const
{
    static const char pattern[] = "dd:dd:dd,ddd";
    for (int k = 0; k < 12; ++k) {
        if (pattern[k] == 'd' ? !isDigit(at + k) : m_data[at + k] != char16_t(pattern[k]))
            return false;
    }
    *ms = digits(at, 2) * 3600000LL + digits(at + 3, 2) * 60000LL + digits(at + 6, 2) * 1000LL
        + digits(at + 9, 3);
    return true;
}

// "hh:mm:ss,zzz --> hh:mm:ss,zzz" at the start of a line; the rest of the line is ignored.
bool Scanner::readTimeLine(qsizetype at, qint64* start, qint64* end) const
{
    constexpr qsizetype length = 12 + 5 + 12;
    if (m_size - at < length)
        return false;
    return readTime(at, start) && QStringView(m_data + at + 12, 5) == u" --> " && readTime(at + 17, end);
}

// The first run of digits in [from, to), read as a signed 64-bit number (0 when it is too long).
bool Scanner::readNumber(qsizetype from, qsizetype to, qint64* number) const
{
    qsizetype i = from;
    while (i < to && !isDigit(i))
        ++i;
    if (i == to)
        return false;
    qint64 value = 0;
    bool overflow = false;
    for (; i < to && isDigit(i); ++i) {
        const int digit = m_data[i] - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    *number = overflow ? 0 : value;
    return true;
}

std::vector<SubtitleItem> Scanner::run(std::vector<qint64>& skipped)
{
    std::vector<SubtitleItem> cues;
    qint64 lastEnd = 0; // end of the last cue kept; a dropped cue never takes its place
    qsizetype pos = 0;  // always at the start of a line
    while (pos < m_size) {
        // Find a number line: a line with a digit, directly followed by a time line.
        const qsizetype numberEnd = lineEnd(pos);
        if (numberEnd == m_size)
            break;
        const qsizetype timeStart = numberEnd + 1;
        qint64 number = 0;
        qint64 start = 0;
        qint64 end = 0;
        if (!readTimeLine(timeStart, &start, &end) || !readNumber(pos, numberEnd, &number)) {
            pos = timeStart;
            continue;
        }

        // The text runs to the first blank line, or to the end of the file (without
        // its final line feed). A blank line right after the time line is an empty text.
        const qsizetype textStart = nextLine(timeStart + 29);
        qsizetype textEnd = textStart;
        qsizetype next = textStart;
        if (textStart < m_size && isBlankLine(textStart)) {
            next = nextLine(textStart);
        } else {
            for (qsizetype line = textStart;;) {
                textEnd = lineEnd(line);
                line = nextLine(textEnd);
                if (line == m_size || isBlankLine(line)) {
                    next = nextLine(line);
                    break;
                }
            }
        }
        pos = next;

        if (start < lastEnd) {
            qDebug().nospace() << "跳过无效的字幕条目，部分编号：" << number;
            skipped.push_back(number);
            continue;
        }
        lastEnd = end;
        cues.push_back({ number, start, end, m_text.sliced(textStart, textEnd - textStart).toString() });
    }
    return cues;
}

// The file's text: UTF-8 unless a byte-order mark names another Unicode encoding; the mark
// itself is not part of the text. Carriage returns are dropped after decoding, so that CR LF
// reads as LF (and a stray CR goes, as it always did when files were read in text mode).
QString decode(const QByteArray& bytes)
{
    const QStringConverter::Encoding encoding =
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    text.remove(u'\r');
    return text;
}

} // namespace

std::vector<SubtitleItem> SrtParser::parseFile(QFile& file, QString /*encoding*/, std::vector<qint64>* skippedNumbers)
{
    // Text mode drops every 0x0D byte before decoding, and in UTF-16 or UTF-32 such a byte
    // is also half of ordinary characters (不 is U+4E0D): read the bytes as they are.
    const bool textMode = file.isTextModeEnabled();
    file.setTextModeEnabled(false);
    const QByteArray bytes = file.readAll();
    file.setTextModeEnabled(textMode);

    std::vector<qint64> skipped;
    std::vector<SubtitleItem> cues = Scanner(decode(bytes)).run(skipped);
    if (skippedNumbers)
        *skippedNumbers = std::move(skipped);
    return cues;
}

qint64 SrtParser::calculateTime(const QString& hours, const QString& minutes,
                                const QString& seconds, const QString& milliseconds)
{
    return hours.toLongLong() * 3600000 + minutes.toLongLong() * 60000 + seconds.toLongLong() * 1000
        + milliseconds.toLongLong();
}

QString SrtParser::formatText(const QString& text)
{
    return text;
}

bool SrtParser::validateItem(const SubtitleItem& later, const SubtitleItem& earlier)
{
    return later.startTime >= earlier.endTime;
}

} // namespace SRT
