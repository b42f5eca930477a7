#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// A bare HTTP/1.1 server, slow on purpose where the local web API server cannot be: it
// reads request bodies at a set rate, after a pause if asked, so that the client's system
// buffers hold much of what the client already counts as sent; and it can send its answer
// a byte at a time. Every request, whatever its path, gets the same answer once its whole
// body has been read. It runs on the test's own thread, driven by its event loop.
//
//     SlowHttpServer server;
//     QVERIFY(server.start());
//     UserModule::setWebRootUrl(server.rootUrl());
//     server.setReading(1000, 64 * 1024); // nothing for 1 s after the headers, then 64 KB/s
//     server.setAnswer(R"({"code":0})");
class SlowHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Trickle {
        None,  // the answer goes out at once
        Body,  // the headers at once, then the body a byte at a time
        Whole, // headers and body a byte at a time
    };

    explicit SlowHttpServer(QObject* parent = nullptr);
    ~SlowHttpServer() override;

    // Listens on 127.0.0.1, on a free port.
    bool start();
    QString rootUrl() const;

    // Request bodies: nothing read for `pauseMs` after the headers, then `bytesPerSecond`.
    void setReading(int pauseMs, int bytesPerSecond);
    // The answer: HTTP 200 with this JSON body. An empty body: no answer, the connection stays open.
    void setAnswer(const QByteArray& body);
    void setTrickle(Trickle what, int msPerByte);

    // Requests whose whole body has been read, and body bytes read in all.
    int requestsRead() const { return m_requestsRead; }
    qint64 bodyBytesRead() const { return m_bodyBytesRead; }

private:
    struct Connection
    {
        QTcpSocket* socket = nullptr;
        QByteArray head;            // what came before the body, until its end is found
        bool inBody = false;
        qint64 bodyLeft = 0;
        qint64 resumeAtMs = 0;      // reading waits until then (the pause)
        qint64 readAtMs = 0;        // the last read of the body, which the next one's share counts from
        QByteArray toSend;          // a trickled answer still to go
        bool answered = false;
    };

    void accept();
    void tick();
    void read(Connection& c);
    void answer(Connection& c);

    QTcpServer* m_server = nullptr;
    QTimer m_ticker;
    qint64 m_nowMs = 0;
    qint64 m_lastSendMs = 0;
    QList<Connection> m_connections;
    int m_pauseMs = 0;
    int m_bytesPerSecond = 1 << 30;
    QByteArray m_answer = R"({"code":0,"msg":"ok"})";
    Trickle m_trickle = Trickle::None;
    int m_msPerByte = 100;
    int m_requestsRead = 0;
    qint64 m_bodyBytesRead = 0;
};
