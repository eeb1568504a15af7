#pragma once

#include "credentialstore.h"

#include <QMap>
#include <coroutine>
#include <utility>

// A credential store held in memory, answering reads and writes as a test sets it up.
class FakeCredentialStore : public CredentialStore {
public:
    QMap<QString, QString> entries;
    Status readStatus = Status::done; // `done` means: answer from `entries`
    Status writeStatus = Status::done;
    int writes = 0;
    // While set, a read waits until release(), as a store that is slow to answer.
    bool holdReads = false;

    QCoro::Task<Result> read(QString name) override {
        if (holdReads) {
            Held held{this};
            co_await held;
        }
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

    // Answers the read that waits.
    void release() {
        holdReads = false;
        if (const auto waiting = std::exchange(m_held, {}))
            waiting.resume();
    }

private:
    struct Held {
        FakeCredentialStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> coroutine) noexcept {
            store->m_held = coroutine;
        }
        void await_resume() const noexcept {}
    };
    std::coroutine_handle<> m_held;
};
