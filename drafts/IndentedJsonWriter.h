#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

class QIODevice;

// Writes a JSON object byte for byte as QJsonDocument::toJson(QJsonDocument::Indented)
// does, but in pieces to a device: a large draft's text then never has to be held whole
// beside its object.
class IndentedJsonWriter
{
public:
    // Returns false when the device refused a piece.
    static bool write(const QJsonObject& root, QIODevice& device);

private:
    explicit IndentedJsonWriter(QIODevice& device);

    void writeValue(const QJsonValue& value, int indent);
    void writeObjectContent(const QJsonObject& object, int indent);
    void writeArrayContent(const QJsonArray& array, int indent);
    void writeString(QStringView text);
    void writeIndent(int indent);
    void flushIfFull();
    bool flush();

    QIODevice& m_device;
    QByteArray m_buffer;
    bool m_failed = false;
};
