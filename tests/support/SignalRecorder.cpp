/*
 * Connects a QSignalSpy and the record() slot to every signal the sender's class adds to
 * QObject's, so each emission appends its name and arguments to emissions in the order they
 * happen. Spies and names are stored by method index minus QObject's method count, with an empty
 * spy for each non-signal method so the indices stay aligned.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>
#include <QTest>

SignalRecorder::SignalRecorder(QObject* sender)
    : m_sender(sender)
{
    const QMetaObject* meta = sender->metaObject();
    const QMetaMethod recordSlot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Methods below this index belong to QObject itself, so its own signals are never recorded.
    m_offset = QObject::staticMetaObject.methodCount();
    for (int i = m_offset; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        m_names.append(method.name());
        if (method.methodType() != QMetaMethod::Signal) {
            m_spies.emplace_back();
            continue;
        }
        // The spy is connected first, so it holds the arguments when record() runs.
        m_spies.emplace_back(std::make_unique<QSignalSpy>(sender, method));
        connect(sender, method, this, recordSlot);
    }
}

void SignalRecorder::record()
{
    // senderSignalIndex() gives the emitting signal's method index, and subtracting the offset
    // finds the slot filled in the constructor. An index outside the vector, or one without a spy,
    // is ignored.
    const int local = senderSignalIndex() - m_offset;
    if (local < 0 || local >= int(m_spies.size()) || !m_spies[local])
        return;
    QSignalSpy& spy = *m_spies[local];
    // takeLast() removes the arguments the spy has just captured, so the spy never grows.
    emissions.append(Emission { m_names.at(local), spy.isEmpty() ? QVariantList() : spy.takeLast() });
}

QByteArrayList SignalRecorder::names() const
{
    QByteArrayList out;
    for (const Emission& e : emissions)
        out.append(e.name);
    return out;
}

int SignalRecorder::count(const QByteArray& name) const
{
    int n = 0;
    for (const Emission& e : emissions)
        n += e.name == name;
    return n;
}

QVariantList SignalRecorder::first(const QByteArray& name) const
{
    for (const Emission& e : emissions)
        if (e.name == name)
            return e.args;
    return {};
}

QVariantList SignalRecorder::last(const QByteArray& name) const
{
    for (auto it = emissions.crbegin(); it != emissions.crend(); ++it)
        if (it->name == name)
            return it->args;
    return {};
}

bool SignalRecorder::waitFor(const QByteArray& name, int times, int timeoutMs)
{
    // count() rescans the whole list on each poll, so emissions recorded before this call but
    // after the last clear() also count towards `times`.
    return QTest::qWaitFor([&] { return count(name) >= times; }, timeoutMs);
}

bool SignalRecorder::waitForAny(const QByteArrayList& names, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        for (const QByteArray& name : names)
            if (count(name) > 0)
                return true;
        return false;
    }, timeoutMs);
}
