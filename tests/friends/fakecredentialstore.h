#pragma once

#include "credentialstore.h"

#include <QMap>

// A credential store held in memory, answering reads and writes as a test sets it up.
class FakeCredentialStore : public CredentialStore {
public:
    QMap<QString, QString> entries;
    Status readStatus = Status::done; // `done` means: answer from `entries`
    Status writeStatus = Status::done;
    int writes = 0;

    QCoro::Task<Result> read(QString name) override {
        if (readStatus != Status::done)
            co_return Result{readStatus, {}};
        if (!entries.contains(name))
            co_return Result{Status::notFound, {}};
        co_return Result{Status::done, entries.value(name)};
    }
    QCoro::Task<Status> write(QString name, QString secret) override {
        ++writes;
        if (writeStatus == Status::done)
            entries.insert(name, secret);
        co_return writeStatus;
    }
};
