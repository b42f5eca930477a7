// Preloaded into the real executable by the smoke test: some seconds after the
// application object exists, answers any modal box and then closes every window,
// so the program ends through its normal path. It also answers every host-name lookup
// with the loopback address, so that nothing the program starts with leaves the machine.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <netdb.h>

namespace {

void startAutoClose()
{
    const int afterMs = qEnvironmentVariableIntValue("QUILLCAST_AUTOCLOSE_MS");
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [clock, afterMs] {
        if (clock->elapsed() < afterMs)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        QApplication::closeAllWindows();
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startAutoClose)

// Takes the place of the C library's lookup: any name resolves to 127.0.0.1, at the port
// that QUILLCAST_LOOPBACK_PORT names (the smoke test picks a closed one). Each redirected
// lookup is written to standard error, so the test can tell that it happened.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const char* port = std::getenv("QUILLCAST_LOOPBACK_PORT");
    if (!node || !port || !*port)
        return next(node, service, hints, result);
    std::fprintf(stderr, "loopback lookup: %s:%s -> 127.0.0.1:%s\n", node, service ? service : "", port);
    return next("127.0.0.1", port, hints, result);
}
