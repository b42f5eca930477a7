/*
 * Serves HTTP from a 10 ms precise timer instead of readyRead. On each tick it gathers the
 * headers, then reads the body at the set rate after the set pause, answers once Content-Length
 * bytes have been read, and sends at most one byte of any trickled answer. Each socket's read
 * buffer is capped, so unread body bytes stay in the system's buffers and back up towards the
 * client. All connections share one clock and one send cadence.
 */
#include "SlowHttpServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr int TickMs = 10;
// What Qt may pull from the system per connection beyond what has been read: small, so
// that a pause leaves the rest in the system's buffers.
constexpr qint64 SocketBufferBytes = 64 * 1024;

// A function-local clock, started on first use and shared by every server instance, so only the
// differences between its readings are meaningful.
QElapsedTimer& serverClock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// The lookup is case-insensitive. A missing or unparsable value gives 0, so the request counts as
// having no body and is answered as soon as its headers end.
qint64 contentLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

SlowHttpServer::SlowHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SlowHttpServer::accept);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &SlowHttpServer::tick);
}

SlowHttpServer::~SlowHttpServer()
{
    // abort() drops unsent data at once instead of closing gracefully.
    for (Connection& c : m_connections)
        c.socket->abort();
}

bool SlowHttpServer::start()
{
    if (!m_server->listen(QHostAddress::LocalHost))
        return false;
    m_ticker.start(TickMs);
    return true;
}

QString SlowHttpServer::rootUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort());
}

void SlowHttpServer::setReading(int pauseMs, int bytesPerSecond)
{
    m_pauseMs = pauseMs;
    // Clamped to at least 1. Because the quota is rounded down, at 1 byte a second a byte is read
    // only after 1000 ms have passed since the last read.
    m_bytesPerSecond = qMax(1, bytesPerSecond);
}

void SlowHttpServer::setAnswer(const QByteArray& body)
{
    m_answer = body;
}

void SlowHttpServer::setTrickle(Trickle what, int msPerByte)
{
    m_trickle = what;
    // With the 10 ms tick, any value below 10 still sends at most one byte per tick.
    m_msPerByte = qMax(1, msPerByte);
}

void SlowHttpServer::accept()
{
    // One newConnection signal may stand for several pending sockets, so the loop takes them all.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(SocketBufferBytes);
        Connection c;
        c.socket = socket;
        m_connections.append(c);
    }
}

void SlowHttpServer::tick()
{
    m_nowMs = serverClock().elapsed();
    // A single decision covers every connection: when it is due, each connection holding trickled
    // data sends exactly one byte. For example, msPerByte 100 gives about 10 bytes a second per
    // connection.
    const bool sendByte = m_nowMs - m_lastSendMs >= m_msPerByte;
    if (sendByte)
        m_lastSendMs = m_nowMs;
    for (qsizetype i = 0; i < m_connections.size();) {
        Connection& c = m_connections[i];
        // The index is not advanced here, because removeAt shifts the next connection into this
        // place.
        if (c.socket->state() != QAbstractSocket::ConnectedState) {
            c.socket->deleteLater();
            m_connections.removeAt(i);
            continue;
        }
        if (!c.answered)
            read(c);
        if (sendByte && !c.toSend.isEmpty()) {
            c.socket->write(c.toSend.left(1));
            c.toSend.remove(0, 1);
            // Closing after the last byte is what ends a trickled answer, which matches its
            // Connection: close header.
            if (c.toSend.isEmpty())
                c.socket->disconnectFromHost();
        }
        ++i;
    }
}

void SlowHttpServer::read(Connection& c)
{
    if (!c.inBody) {
        // Headers are read up to the buffer cap on each tick until the blank line arrives;
        // whatever follows it is already body.
        c.head += c.socket->read(SocketBufferBytes);
        const qsizetype end = c.head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray early = c.head.mid(end + 4); // body bytes that came with the headers
        c.head.truncate(end);
        c.inBody = true;
        // Example: with Content-Length 1000 and 200 body bytes arriving along with the headers,
        // bodyLeft is 800.
        c.bodyLeft = contentLength(c.head) - early.size();
        m_bodyBytesRead += early.size();
        c.resumeAtMs = m_nowMs + m_pauseMs;
        // Starting readAtMs at the resume time makes the first quota count from the end of the
        // pause, not from when the headers came.
        c.readAtMs = c.resumeAtMs;
    }
    if (m_nowMs < c.resumeAtMs)
        return;
    if (c.bodyLeft > 0) {
        // A share for the time since the last read, not per tick: on a loaded machine the
        // ticks come late, and the pace must not drop below the rate set.
        const qint64 quota = qint64(m_bytesPerSecond) * (m_nowMs - c.readAtMs) / 1000;
        // Example: at 65536 bytes a second, 25 ms after the last read, the quota is 65536*25/1000
        // = 1638. A quota of 0 leaves readAtMs unchanged, so the elapsed time keeps adding up.
        if (quota > 0) {
            const QByteArray part = c.socket->read(qMin(quota, c.bodyLeft));
            c.bodyLeft -= part.size();
            m_bodyBytesRead += part.size();
            c.readAtMs = m_nowMs;
        }
    }
    // This is reached at once when the body was empty or came whole with the headers. Setting
    // answered stops read() from running again for this connection.
    if (c.bodyLeft <= 0) {
        ++m_requestsRead;
        c.answered = true;
        answer(c);
    }
}

void SlowHttpServer::answer(Connection& c)
{
    // Nothing is written and the socket stays open, so the client waits until it gives up or the
    // server is destroyed.
    if (m_answer.isEmpty())
        return;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(m_answer.size()) + "\r\nConnection: close\r\n\r\n";
    switch (m_trickle) {
    case Trickle::None:
        c.socket->write(head + m_answer);
        c.socket->disconnectFromHost();
        break;
    case Trickle::Body:
        c.socket->write(head);
        c.toSend = m_answer;
        break;
    case Trickle::Whole:
        c.toSend = head + m_answer;
        break;
    }
}
