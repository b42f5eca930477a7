#pragma once

#include "LocalApiServer.h"
#include "UserModule.h"

#include <QSignalSpy>
#include <QtTest>

namespace quillcast_test {

// Proves that nothing was sent without waiting a fixed time: sends through the client a
// request that no page reacts to (a mailed sign-up code, which needs no log-in) and waits
// until the server has it and its answer has been handled. The client sends its requests
// in the order it was given them, so a request asked for before this one has arrived by
// then, and what was queued before its answer has run.
inline bool sendLaterRequest(UserModule* module, const LocalApiServer& server)
{
    const auto before = server.requestsTo(LocalApiServer::RegisterCodePath).size();
    QSignalSpy sent(module, &UserModule::getRegisterCodeSuccess);
    QSignalSpy refused(module, &UserModule::getRegisterCodeFailure);
    module->getRegisterCode(QStringLiteral("later"), QStringLiteral("later-request@quillcast.example"));
    return QTest::qWaitFor([&] {
        return server.requestsTo(LocalApiServer::RegisterCodePath).size() > before && (!sent.isEmpty() || !refused.isEmpty());
    }, 10000);
}

} // namespace quillcast_test
