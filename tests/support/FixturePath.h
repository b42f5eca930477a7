#pragma once

#include <QString>

namespace quillcast_test {

// A file of tests/fixtures, by its path inside that folder. QUILLCAST_FIXTURES_DIR in the
// environment names a copy of the folder instead, for a run of copied test executables
// by a user who cannot reach the source tree.
inline QString fixturePath(const QString& relative)
{
    static const QString folder = qEnvironmentVariable("QUILLCAST_FIXTURES_DIR", QStringLiteral(QUILLCAST_FIXTURES_DIR));
    return folder + QLatin1Char('/') + relative;
}

} // namespace quillcast_test
