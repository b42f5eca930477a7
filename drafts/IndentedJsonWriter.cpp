/*
 * Turns a QJsonObject into indented JSON text in a byte buffer and hands that buffer to a device
 * in pieces. write() builds the one writer, puts the outer braces around the root's members at
 * level 1 and ends with a final flush. writeValue, writeObjectContent and writeArrayContent call
 * each other to walk the tree; after every member or element the buffer is flushed once it holds
 * 256 KiB. A refused piece sets m_failed, which stops both loops and every later device write, so
 * write() then returns false.
 */
#include "IndentedJsonWriter.h"

#include <QCborValue>
#include <QIODevice>
#include <QLocale>

namespace {

// Buffer size at which a piece goes to the device; it is checked only between members and
// elements, so one piece can be larger.
constexpr qsizetype kFlushAt = 256 * 1024;

// Lower-case hex digit of 0..15: 11 gives 'b'.
char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

char* writeEscapedUnit(char* out, char16_t unit)
{
    *out++ = '\\';
    *out++ = 'u';
    *out++ = hexDigit(unit >> 12 & 0xf);
    *out++ = hexDigit(unit >> 8 & 0xf);
    *out++ = hexDigit(unit >> 4 & 0xf);
    *out++ = hexDigit(unit & 0xf);
    return out;
}

} // namespace

bool IndentedJsonWriter::write(const QJsonObject& root, QIODevice& device)
{
    IndentedJsonWriter writer(device);
    writer.m_buffer.append("{\n");
    writer.writeObjectContent(root, 1);
    writer.m_buffer.append("}\n");
    return writer.flush();
}

IndentedJsonWriter::IndentedJsonWriter(QIODevice& device)
    : m_device(device)
{
    // A quarter over the flush size, so a piece that passes the limit by a little does not make
    // the buffer grow again.
    m_buffer.reserve(kFlushAt + kFlushAt / 4);
}

void IndentedJsonWriter::writeValue(const QJsonValue& value, int indent)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        m_buffer.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        // Whole numbers are kept as integers and written exactly; other numbers in the
        // shortest form that reads back the same, and non-finite ones as null.
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (number.isInteger()) {
            m_buffer.append(QByteArray::number(number.toInteger()));
        } else {
            const double d = number.toDouble();
            m_buffer.append(qIsFinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest) : QByteArray("null"));
        }
        break;
    }
    case QJsonValue::String:
        writeString(value.toString());
        break;
    case QJsonValue::Array:
        m_buffer.append("[\n");
        writeArrayContent(value.toArray(), indent + 1);
        // Content sits one level deeper and the closing bracket goes back to this value's level:
        // an array at level 1 has its elements indented by 8 spaces and its ']' by 4.
        writeIndent(indent);
        m_buffer.append(']');
        break;
    case QJsonValue::Object:
        m_buffer.append("{\n");
        writeObjectContent(value.toObject(), indent + 1);
        writeIndent(indent);
        m_buffer.append('}');
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_buffer.append("null");
        break;
    }
}

void IndentedJsonWriter::writeObjectContent(const QJsonObject& object, int indent)
{
    for (auto member = object.constBegin(), end = object.constEnd(); member != end && !m_failed;) {
        writeIndent(indent);
        writeString(member.key());
        m_buffer.append(": ");
        writeValue(member.value(), indent);
        // The separator is chosen after advancing: the last member ends with a bare newline, every
        // other one with a comma and a newline.
        m_buffer.append(++member == end ? "\n" : ",\n");
        flushIfFull();
    }
}

void IndentedJsonWriter::writeArrayContent(const QJsonArray& array, int indent)
{
    for (auto element = array.constBegin(), end = array.constEnd(); element != end && !m_failed;) {
        writeIndent(indent);
        writeValue(*element, indent);
        m_buffer.append(++element == end ? "\n" : ",\n");
        flushIfFull();
    }
}

void IndentedJsonWriter::writeString(QStringView text)
{
    // At most six bytes per UTF-16 unit, plus the quotes.
    const qsizetype start = m_buffer.size();
    // This is an upper bound. A surrogate pair takes two units but writes only four bytes, well
    // under its 12, and the unused tail is cut off at the end.
    m_buffer.resize(start + 6 * text.size() + 2);
    char* out = m_buffer.data() + start;
    *out++ = '"';
    const char16_t* source = text.utf16();
    const char16_t* const end = source + text.size();
    while (source != end) {
        const char16_t unit = *source++;
        if (unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\') {
            *out++ = char(unit);
        } else if (unit < 0x80) {
            *out++ = '\\';
            switch (unit) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\f': *out++ = 'f'; break;
            case '\n': *out++ = 'n'; break;
            case '\r': *out++ = 'r'; break;
            case '\t': *out++ = 't'; break;
            default:
                --out;
                out = writeEscapedUnit(out, unit);
            }
        } else if (unit < 0x800) {
            *out++ = char(0xc0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && source != end && QChar::isLowSurrogate(*source)) {
            // A valid pair becomes one four-byte UTF-8 sequence: U+1F600 gives F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(unit, *source++);
            *out++ = char(0xf0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3f));
            *out++ = char(0x80 | ((code >> 6) & 0x3f));
            *out++ = char(0x80 | (code & 0x3f));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate has no UTF-8 form.
            out = writeEscapedUnit(out, unit);
        } else {
            *out++ = char(0xe0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3f));
            *out++ = char(0x80 | (unit & 0x3f));
        }
    }
    *out++ = '"';
    m_buffer.resize(out - m_buffer.constData());
}

void IndentedJsonWriter::writeIndent(int indent)
{
    static const QByteArray spaces(4 * 32, ' ');
    // Four spaces per level, copied in chunks from a 128-space block: level 40 needs 160 spaces,
    // added as 128 and then 32.
    for (qsizetype left = 4 * qsizetype(indent); left > 0; left -= spaces.size())
        m_buffer.append(spaces.constData(), qMin(left, spaces.size()));
}

void IndentedJsonWriter::flushIfFull()
{
    if (m_buffer.size() >= kFlushAt)
        flush();
}

bool IndentedJsonWriter::flush()
{
    // After a failure nothing more is written, but the buffer is still emptied so it does not keep
    // growing. A short write counts as a failure.
    if (!m_failed && !m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.resize(0);
    return !m_failed;
}
