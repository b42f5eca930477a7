#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a quiet, isolated process and the input as a file.
namespace fuzz {

// Every target starts (in LLVMFuzzerInitialize, defined once for all of them) with Qt's
// debug output dropped (the readers log a line per odd input, which would swamp the
// fuzzer) and HOME and the XDG folders in a fresh folder, so that nothing the code under
// test writes (settings, draft backups) lands in the user's home.

// That fresh folder, on a memory file system where there is one (the draft writer
// syncs every file it writes).
QString workFolder();

// Reports a broken invariant the way a sanitizer does: a line on stderr and abort(),
// which libFuzzer records as a crash with the input that caused it.
[[noreturn]] void fail(const char* what);

// One file in the work folder that holds the current input, for readers that take a path.
class InputFile
{
public:
    explicit InputFile(const QString& name);
    // Replaces the file's content with the input; returns the path.
    const QString& write(const uint8_t* data, size_t size);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace fuzz
