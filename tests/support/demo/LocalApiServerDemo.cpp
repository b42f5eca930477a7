// Runs the local web API server until interrupted, printing every request and every
// mailed sign-up code, with one ready account.
#include "LocalApiServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillcast_local_api"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local web API server for trying Quillcast without the maker's service."));
    parser.addHelpOption();
    // Each option that takes a value also carries a default, so value() gives 8765, the ready
    // account or 1000 when the option is left out.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption httpsOption(QStringLiteral("https"),
                                         QStringLiteral("Serve HTTPS with a self-signed certificate (the client must trust it)."));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Ready account as email:password."),
                                        QStringLiteral("email:password"), QStringLiteral("demo@quillcast.example:demo1234"));
    const QCommandLineOption pointsOption(QStringLiteral("points"), QStringLiteral("Points of the ready account."),
                                          QStringLiteral("points"), QStringLiteral("1000"));
    parser.addOptions({ portOption, httpsOption, userOption, pointsOption });
    parser.process(app);

    QTextStream out(stdout);
    bool portOk = false;
    // toUInt rejects signs and text, and the upper bound keeps the value within quint16 before the
    // cast below. For example, 70000 parses but exits with code 2, while 0 passes and asks for any
    // free port.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        QTextStream(stderr) << "Not a port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }

    LocalApiServer server(parser.isSet(httpsOption) ? LocalApiServer::Scheme::Https : LocalApiServer::Scheme::Http);
    // Both hooks are installed before start(), so output covers everything from the moment the
    // server listens.
    server.setMailHook([](const QString& email, const QString& code) {
        QTextStream(stdout) << "mail to " << email << ": sign-up code " << code << Qt::endl;
    });
    server.setRequestHook([](const LocalApiServer::Request& request) {
        QTextStream(stdout) << request.method << ' ' << request.target() << Qt::endl;
    });
    // A failed start exits with 1, apart from the 2 for a bad port.
    if (!server.start(quint16(port))) {
        QTextStream(stderr) << "Cannot start: " << server.errorString() << Qt::endl;
        return 1;
    }

    const QString user = parser.value(userOption);
    // Only the first colon splits, so "a@b:x:y" gives email a@b and password x:y. colon > 0
    // demands a non-empty email; without a colon no account is made.
    const qsizetype colon = user.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        // toInt gives 0 for points that are not a number.
        server.createUser(user.left(colon), user.mid(colon + 1), QStringLiteral("demo"), parser.value(pointsOption).toInt());
        out << "account: " << user.left(colon) << " / " << user.mid(colon + 1) << Qt::endl;
    }
    out << "web API root: " << server.rootUrl() << Qt::endl;
    if (parser.isSet(httpsOption))
        out << "certificate: " << LocalApiServer::certificatePath() << Qt::endl;
    out << "Ctrl+C stops." << Qt::endl;
    return app.exec();
}
