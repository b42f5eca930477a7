#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

QTemporaryDir& home()
{
    static QTemporaryDir dir(QDir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                                 .filePath(QStringLiteral("quillcast-fuzz-XXXXXX")));
    return dir;
}

} // namespace

void initialise()
{
    qInstallMessageHandler(dropMessage);
    const QString root = home().path();
    for (const char* sub : { "config", "data", "cache", "Videos" })
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString workFolder()
{
    return home().path();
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file");
    return m_path;
}

} // namespace fuzz
