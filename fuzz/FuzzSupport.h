#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a quiet, isolated process and the input as a file.
namespace fuzz {

// Drops Qt's debug output (the readers log a line per odd input, which would swamp the
// fuzzer) and points HOME and the XDG folders at a fresh folder, so that nothing the
// code under test writes (settings, draft backups) lands in the user's home.
// Call from LLVMFuzzerInitialize.
void initialise();

// The fresh folder of initialise(), on a memory file system where there is one.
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
