#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// A store of small secrets kept by the system (encrypted while the user is logged out), as
// the place for the friends account key. Systems without one report `unavailable`, and the
// key is kept in a private file instead.
class CredentialStore {
public:
    enum class Status {
        done,        // read: found; write: stored
        notFound,    // read only: there is no entry of that name
        unavailable, // the system has no credential store that can be reached
        failed,      // the store exists but refused (access denied, locked, …)
    };
    struct Result {
        Status status = Status::unavailable;
        QString secret; // the entry's text, after a successful read
    };

    virtual ~CredentialStore() = default;
    virtual QCoro::Task<Result> read(QString name) = 0;
    virtual QCoro::Task<Status> write(QString name, QString secret) = 0;
};

// The system's credential store through QtKeychain (Secret Service, KWallet, Keychain, …),
// entries under the service name "Kostkladde".
class KeychainStore : public QObject, public CredentialStore {
    Q_OBJECT

public:
    explicit KeychainStore(QObject* parent = nullptr) : QObject(parent) {}

    QCoro::Task<Result> read(QString name) override;
    QCoro::Task<Status> write(QString name, QString secret) override;
};

// No credential store: every call reports `unavailable`.
class NoCredentialStore : public CredentialStore {
public:
    QCoro::Task<Result> read(QString) override { co_return Result{}; }
    QCoro::Task<Status> write(QString, QString) override { co_return Status::unavailable; }
};
