#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QVariantList>

#include <memory>
#include <vector>

// Records every signal of one object (its own class's signals, not QObject's), in the order
// they are emitted, with their arguments:
//
//     SignalRecorder rec(UserModule::instance());
//     module->login(...);
//     QVERIFY(rec.waitFor("UpdataDataSig"));
//     QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginSuccess", "UpdataDataSig" }));
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    struct Emission
    {
        QByteArray name;
        QVariantList args;
    };

    explicit SignalRecorder(QObject* sender);

    QList<Emission> emissions;

    QByteArrayList names() const;
    int count(const QByteArray& name) const;
    // Arguments of the first/last emission of `name` (empty when none).
    QVariantList first(const QByteArray& name) const;
    QVariantList last(const QByteArray& name) const;
    // Processes events until `name` has been emitted `times` times in all (or the time is up).
    bool waitFor(const QByteArray& name, int times = 1, int timeoutMs = 10000);
    // Processes events until one of `names` has been emitted (or the time is up). Wait for
    // every signal that can answer a request, its failure and its success alike, then
    // compare at once: a wrong answer then fails the test when it comes, not at the bound.
    bool waitForAny(const QByteArrayList& names, int timeoutMs = 10000);
    void clear() { emissions.clear(); }

private slots:
    void record();

private:
    QPointer<QObject> m_sender;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies; // by local signal index
    QByteArrayList m_names;
    int m_offset = 0;
};
