/*
 * Starts the GUI: version, a deferred update check, the user module and a translation when one
 * loads, then the main window and the event loop.
 */
#include "MainWindow.h"
#include "TranslationSelector.h"
#include "UpdateManager.h"
#include "UserModule.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    // Fires two seconds after the loop starts, after the window shows; the check compares against
    // the version set above.
    QTimer::singleShot(2000, Qt::CoarseTimer, &app, &delayedUpdateCheck);

    // The account page takes the module from this global while the main window is built.
    if (!MyUserModule_obj)
        MyUserModule_obj = UserModule::instance(nullptr);

    QTranslator translator;
    if (!TranslationSelector::load(translator, QLocale::system().uiLanguages()).isEmpty())
        QCoreApplication::installTranslator(&translator);

    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/new/1_1image/Resource/image/App Store-512@2x.png")));

    MainWindow window;
    window.show();
    return app.exec();
}
