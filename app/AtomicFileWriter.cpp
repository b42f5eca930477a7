#include "AtomicFileWriter.h"

#include <QSaveFile>

bool AtomicFileWriter::write(const QString& path, const QByteArray& data, QString* errorString)
{
    return write(path, [&data](QIODevice& file) { return file.write(data) == data.size(); }, errorString);
}

bool AtomicFileWriter::write(const QString& path, const std::function<bool(QIODevice&)>& produce, QString* errorString,
                             RefusedFolder refusedFolder)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(refusedFolder == RefusedFolder::WriteInPlace);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    // Flushed here, not by commit(): in Qt 6.4 commit() loses an error of its final flush
    // (a full disk) and renames the short file over the old one as if all went well.
    if (!produce(file) || !file.flush()) {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}
