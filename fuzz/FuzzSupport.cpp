/*
 * Sets up each fuzz run: a message handler that drops all Qt output except fatal messages, one
 * isolated home for the process, and one input file rewritten for each input.
 */
#include "FuzzSupport.h"

#include "QuillcastTestMain.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // A fatal message still ends the run, so that libFuzzer sees it.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

QString workFolder()
{
    // Made at the first call and kept until the process ends, so every input shares one folder.
    static const quillcast_test::IsolatedHome home;
    return home.path();
}

void fail(const char* what)
{
    std::fprintf(stderr, "==fuzz== invariant broken: %s\n", what);
    std::abort();
}

InputFile::InputFile(const QString& name)
    : m_path(QDir(workFolder()).filePath(name))
{
}

const QString& InputFile::write(const uint8_t* data, size_t size)
{
    QFile file(m_path);
    // A failed open or short write aborts through fail(); otherwise a target would go on to read a
    // stale input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file");
    return m_path;
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::dropMessage);
    // TMPDIR is set before the call below makes the isolated home.
    if (QDir(QStringLiteral("/dev/shm")).exists())
        qputenv("TMPDIR", "/dev/shm");
    fuzz::workFolder(); // the isolated home, before any code under test runs
    return 0;
}
