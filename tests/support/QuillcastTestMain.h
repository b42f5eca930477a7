#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace quillcast_test {

// Points HOME and the XDG folders at a fresh temporary folder, so that the
// settings store and the standard folders of one test run touch nothing else.
// Must run before the application object and the first QSettings exist.
class IsolatedHome
{
public:
    IsolatedHome()
    {
        m_dir.setAutoRemove(true);
        const QString root = m_dir.path();
        for (const char* sub : { "config", "data", "cache", "runtime" })
            QDir(root).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", root.toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir { QDir::tempPath() + "/quillcast-test-XXXXXX" };
};

} // namespace quillcast_test

#define QUILLCAST_TEST_MAIN(TestObject)                 \
    int main(int argc, char** argv)                     \
    {                                                   \
        quillcast_test::IsolatedHome home;              \
        QApplication app(argc, argv);                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);        \
        TestObject tc;                                  \
        QTEST_SET_MAIN_SOURCE_PATH                      \
        return QTest::qExec(&tc, argc, argv);           \
    }
