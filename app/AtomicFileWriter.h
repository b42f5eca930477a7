#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Replaces a file's content atomically: the bytes go to a temporary file in the same
// folder, which is renamed over the target only when everything was written. A failed
// or interrupted write leaves the previous file whole.
class AtomicFileWriter
{
public:
    // What to do when the folder refuses the temporary file but the file itself may be
    // written. Writing in place loses the guarantee above: a failed write can leave the
    // file cut short, so it is only for a file that has just been copied elsewhere.
    enum class RefusedFolder { Fail, WriteInPlace };

    // Returns false and sets `errorString` (when given) to the reason on failure.
    static bool write(const QString& path, const QByteArray& data, QString* errorString = nullptr);
    // The same for content made in pieces, so that a large one need not be held whole:
    // `produce` writes it to the device and returns false when anything failed.
    static bool write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                      QString* errorString = nullptr, RefusedFolder refusedFolder = RefusedFolder::Fail);
};
