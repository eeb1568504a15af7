#pragma once

#include "apperror.h"
#include "credentialstore.h"
#include "storage.h"

#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <qcoro/qcorotask.h>

// The secret that identifies the user to the friends service: 32 random bytes written as 64
// lower-case hexadecimal digits, sent as the bearer token of every request. Whoever holds
// the key is the account. There is one key per service address, named by the SHA-256 of the
// address. It is kept in the system's credential store where there is one, otherwise in a
// file of that name in the key directory (0600 in a 0700 directory, written atomically).
class AccountKeys {
public:
    // The outcome of a lookup; `key` is nothing when there is none and none was to be made.
    struct Lookup {
        std::optional<QString> key;
    };

    AccountKeys(QString keyDirectory, CredentialStore& credentials, Storage storage = Storage())
        : m_directory(std::move(keyDirectory)), m_credentials(&credentials), m_storage(storage) {}

    // "Kostkladde/Friends" under the application data directory.
    static QString keyDirectory(const QString& applicationSupportDirectory);
    // The name of the key's file and credential entry for `endpoint`: the SHA-256 of the
    // address's full text form, as 64 lower-case hexadecimal digits.
    static QString keyName(const QUrl& endpoint);
    // A new key from the system's cryptographically secure random source.
    static QString generate();

    // The key for `endpoint`: from the credential store, else from the key file. When there
    // is none, a new one is made and stored only when `create` is set. A stored key that is
    // not 64 lower-case hexadecimal digits gives "Das Freunde-Profil konnte nicht geöffnet
    // werden."; a credential store that refuses to store one "Das Freunde-Profil konnte
    // nicht eingerichtet werden."; file failures give the storage's message.
    [[nodiscard]] QCoro::Task<std::expected<Lookup, AppError>> key(QUrl endpoint, bool create);

private:
    QString m_directory;
    CredentialStore* m_credentials;
    Storage m_storage;
};
