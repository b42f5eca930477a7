#include "AtomicFileWriter.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <system_error>

namespace {

// Runs one step on `file` (opening, writing, committing). On failure `reason` gets the
// system's reason, taken from errno where the step failed: Qt says only "Unknown error"
// when a write stops partway (a full disk), and only that the file "is not writable" when
// a read-only mount or an immutable file refuses it. Qt's own text where errno says nothing.
template<class Step>
bool attempt(const QFileDevice& file, Step step, QString* reason)
{
    errno = 0;
    if (step())
        return true;
    const int number = errno;
    *reason = number != 0 ? QString::fromLocal8Bit(std::generic_category().message(number)) : file.errorString();
    return false;
}

// Writes the content through `file`, open, and commits it. On failure the file is closed
// as well, so that nothing of it reaches the disk later.
bool produceInto(QSaveFile& file, const std::function<bool(QIODevice&)>& produce, QString* errorString)
{
    // Flushed here, not by commit(): in Qt 6.4 commit() loses an error of its final flush
    // (a full disk) and renames the short file over the old one as if all went well.
    if (!attempt(file, [&] { return produce(file) && file.flush(); }, errorString)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return attempt(file, [&] { return file.commit(); }, errorString);
}

bool writeBack(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

bool AtomicFileWriter::write(const QString& path, const QByteArray& data, QString* errorString)
{
    const Result result = write(path, [&data](QIODevice& file) { return file.write(data) == data.size(); });
    if (!result && errorString)
        *errorString = result.errorString;
    return result.written;
}

AtomicFileWriter::Result AtomicFileWriter::write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                                                 RefusedFolder refusedFolder)
{
    Result result;
    QSaveFile file(path);
    if (attempt(file, [&] { return file.open(QIODevice::WriteOnly); }, &result.errorString)) {
        result.written = produceInto(file, produce, &result.errorString);
        return result;
    }
    if (refusedFolder == RefusedFolder::Fail)
        return result;

    // The folder refused the temporary file. When it did so for want of permission, Qt
    // writes the file itself, emptying it first: its bytes are kept here to be put back
    // should that write fail.
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly))
        return result;
    const QByteArray previous = current.readAll();
    if (current.error() != QFileDevice::NoError)
        return result;
    current.close();

    QSaveFile inPlace(path);
    inPlace.setDirectWriteFallback(true);
    if (!attempt(inPlace, [&] { return inPlace.open(QIODevice::WriteOnly); }, &result.errorString))
        return result;
    result.inPlace = true;
    result.written = produceInto(inPlace, produce, &result.errorString);
    if (!result.written)
        result.previousKept = writeBack(path, previous);
    return result;
}
