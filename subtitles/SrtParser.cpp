#include "SrtParser.h"

#include <QDebug>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <optional>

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

    // The kept cues; what was left out goes to `report`.
    std::vector<SubtitleItem> run(SrtParser::ReadReport& report);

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
    // The line from `from` holds nothing but white space (a no-break or ideographic space
    // as much as a tab): users and players see a blank line, so it ends a cue like an empty one.
    bool isBlankLine(qsizetype from) const
    {
        for (qsizetype i = from; i < m_size && m_data[i] != u'\n'; ++i) {
            if (!QChar::isSpace(m_data[i]))
                return false;
        }
        return true;
    }
    // Where the line after the one at `from` starts (the end of the text after the last line).
    qsizetype nextLine(qsizetype from) const { return qMin(lineEnd(from) + 1, m_size); }
    // The line [from, end) is a number line, that is, it holds a digit, and a time line follows it.
    bool startsCue(qsizetype from, qsizetype end, qint64* start, qint64* finish) const
    {
        if (end == m_size || !readTimeLine(end + 1, start, finish))
            return false;
        return std::any_of(m_data + from, m_data + end, [](char16_t c) { return c >= u'0' && c <= u'9'; });
    }
    bool readTime(qsizetype at, qint64* ms) const;
    bool readTimeLine(qsizetype at, qint64* start, qint64* end) const;
    qint64 readNumber(qsizetype from, qsizetype to) const;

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

// The first run of digits in [from, to), which holds one, read as a signed 64-bit number
// (0 when it is too long).
qint64 Scanner::readNumber(qsizetype from, qsizetype to) const
{
    qsizetype i = from;
    while (i < to && !isDigit(i))
        ++i;
    qint64 value = 0;
    bool overflow = false;
    for (; i < to && isDigit(i); ++i) {
        const int digit = m_data[i] - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    return overflow ? 0 : value;
}

std::vector<SubtitleItem> Scanner::run(SrtParser::ReadReport& report)
{
    std::vector<SubtitleItem> cues;
    std::vector<qsizetype> strayStarts; // where each run of skipped text begins
    bool inStray = false;               // the line before was skipped text
    qint64 lastEnd = 0; // end of the last cue kept; a dropped cue never takes its place
    qsizetype pos = 0;  // always at the start of a line
    while (pos < m_size) {
        const qsizetype numberEnd = lineEnd(pos);
        qint64 start = 0;
        qint64 end = 0;
        if (!startsCue(pos, numberEnd, &start, &end)) {
            const bool blank = isBlankLine(pos);
            if (!blank && !inStray)
                strayStarts.push_back(pos);
            inStray = !blank;
            pos = qMin(numberEnd + 1, m_size);
            continue;
        }
        inStray = false;
        const qint64 number = readNumber(pos, numberEnd);
        const qsizetype timeStart = numberEnd + 1;

        // The text runs to the first blank line, the next cue's number line or the end of
        // the file (without its final line feed). A blank line right after the time line
        // is an empty text.
        const qsizetype textStart = nextLine(timeStart + 29);
        qsizetype textEnd = textStart;
        qsizetype next = textStart;
        for (qsizetype line = textStart; line < m_size;) {
            if (isBlankLine(line)) {
                next = nextLine(line);
                break;
            }
            const qsizetype end = lineEnd(line);
            qint64 ignored;
            if (startsCue(line, end, &ignored, &ignored))
                break; // the blank line before the next cue is missing
            textEnd = end;
            line = next = qMin(end + 1, m_size);
        }
        pos = next;

        if (start < lastEnd) {
            qDebug().nospace() << "跳过无效的字幕条目，部分编号：" << number;
            report.overlappingNumbers.push_back(number);
            continue;
        }
        lastEnd = end;
        cues.push_back({ number, start, end, m_text.sliced(textStart, textEnd - textStart).toString() });
    }

    // Line numbers only for what was skipped, counted once over the text.
    qint64 line = 1;
    qsizetype counted = 0;
    for (qsizetype at : strayStarts) {
        line += m_text.sliced(counted, at - counted).count(u'\n');
        counted = at;
        report.strayLines.push_back(line);
    }
    return cues;
}

// CR LF, and any CRs before a LF (as in files converted twice), is one line end; a CR on
// its own is one too, as in old Mac files.
void normaliseLineEnds(QString& text)
{
    qsizetype out = text.indexOf(u'\r');
    if (out < 0)
        return;
    char16_t* data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    for (qsizetype in = out; in < size;) {
        if (data[in] != u'\r') {
            data[out++] = data[in++];
            continue;
        }
        qsizetype run = in;
        while (run < size && data[run] == u'\r')
            ++run;
        if (run < size && data[run] == u'\n') {
            data[out++] = u'\n';
            in = run + 1;
        } else {
            for (; in < run; ++in)
                data[out++] = u'\n';
        }
    }
    text.truncate(out);
}

std::optional<QString> decodeAs(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    // Stateless, so that a sequence cut short at the end counts as an error too.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // A zero character is no text either: it is what UTF-16 looks like read as UTF-8. The
    // UTF-16 decoder lets a lone surrogate through, which an export would write as a
    // replacement character.
    if (decoder.hasError() || text.contains(QChar(0))
        || (encoding != QStringConverter::Utf8 && !text.isValidUtf16()))
        return std::nullopt;
    normaliseLineEnds(text);
    return text;
}

// UTF-16 without a byte-order mark, told by its ASCII characters, whose upper byte is zero:
// many zero bytes at odd offsets (little-endian) or even ones (big-endian), few at the others.
std::optional<QStringConverter::Encoding> utf16ByZeroBytes(const QByteArray& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    qsizetype zeros[2] = { 0, 0 };
    for (qsizetype i = 0; i < bytes.size(); ++i)
        zeros[i % 2] += bytes[i] == 0;
    const qsizetype units = bytes.size() / 2;
    for (int upperBytes : { 0, 1 }) {
        if (zeros[upperBytes] * 4 >= units && zeros[1 - upperBytes] * 4 <= zeros[upperBytes])
            return upperBytes == 1 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    }
    return std::nullopt;
}

// The file's text: UTF-8 unless a byte-order mark names another Unicode encoding (the mark
// is not part of the text), or UTF-16 told by its zero bytes. Nothing when the bytes are no
// text in any of these: replacement characters would pass for the file's text.
std::optional<QString> decode(const QByteArray& bytes)
{
    if (const auto named = QStringConverter::encodingForData(bytes))
        return decodeAs(*named, bytes);
    if (auto text = decodeAs(QStringConverter::Utf8, bytes))
        return text;
    if (const auto utf16 = utf16ByZeroBytes(bytes))
        return decodeAs(*utf16, bytes);
    return std::nullopt;
}

} // namespace

std::vector<SubtitleItem> SrtParser::parseFile(QFile& file, QString /*encoding*/, ReadReport* report)
{
    // Text mode drops every 0x0D byte before decoding, and in UTF-16 or UTF-32 such a byte
    // is also half of ordinary characters (不 is U+4E0D): read the bytes as they are.
    const bool textMode = file.isTextModeEnabled();
    file.setTextModeEnabled(false);
    const QByteArray bytes = file.readAll();
    file.setTextModeEnabled(textMode);

    ReadReport found;
    std::vector<SubtitleItem> cues;
    if (const std::optional<QString> text = decode(bytes))
        cues = Scanner(*text).run(found);
    else
        found.notUtf8 = true;
    if (report)
        *report = std::move(found);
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
