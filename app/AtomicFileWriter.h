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
    // written. Writing in place keeps the file's previous bytes and writes them back when
    // the write fails; only an interruption, or a failure of that too, can leave the file
    // cut short.
    enum class RefusedFolder { Fail, WriteInPlace };

    struct Result
    {
        bool written = false;
        // The folder refused the temporary file and the file itself was opened for writing.
        bool inPlace = false;
        // False only after a failed in-place write whose previous bytes could not be
        // written back: the file may then be cut short.
        bool previousKept = true;
        QString errorString; // the reason of a failure
        explicit operator bool() const { return written; }
    };

    // Returns false and sets `errorString` (when given) to the reason on failure.
    static bool write(const QString& path, const QByteArray& data, QString* errorString = nullptr);
    // The same for content made in pieces, so that a large one need not be held whole:
    // `produce` writes it to the device and returns false when anything failed. The result
    // also tells what became of the file after a failed in-place write.
    static Result write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                        RefusedFolder refusedFolder = RefusedFolder::Fail);
};
