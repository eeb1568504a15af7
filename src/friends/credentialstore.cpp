#include "credentialstore.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

const QString service = QStringLiteral("Kostkladde");

// Without a reachable backend (no session bus, no Secret Service) QtKeychain answers within
// milliseconds with one of these.
bool isUnavailable(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}

} // namespace

QCoro::Task<CredentialStore::Result> KeychainStore::read(QString name) {
    // The job belongs to the store, so that it is gone when the store is.
    QPointer<QKeychain::ReadPasswordJob> job = new QKeychain::ReadPasswordJob(service, this);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    // Listening before the start: a backend may finish within start().
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (!job)
        co_return Result{Status::unavailable, {}};
    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result = {Status::done, job->textData()};
        break;
    case QKeychain::EntryNotFound:
        result.status = Status::notFound;
        break;
    default:
        result.status = isUnavailable(job->error()) ? Status::unavailable : Status::failed;
    }
    job->deleteLater();
    co_return result;
}

QCoro::Task<CredentialStore::Status> KeychainStore::write(QString name, QString secret) {
    QPointer<QKeychain::WritePasswordJob> job = new QKeychain::WritePasswordJob(service, this);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    job->setTextData(secret);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await finished;
    if (!job)
        co_return Status::unavailable;
    const QKeychain::Error error = job->error();
    job->deleteLater();
    if (error == QKeychain::NoError)
        co_return Status::done;
    co_return isUnavailable(error) ? Status::unavailable : Status::failed;
}
