#include "accountkey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <array>

namespace {

const QString openFailed = QStringLiteral("Das Freunde-Profil konnte nicht geöffnet werden.");
const QString setupFailed = QStringLiteral("Das Freunde-Profil konnte nicht eingerichtet werden.");

constexpr qsizetype keyLength = 64;

// The key goes into a request header, so a stored text is used only when it has exactly the
// form every key is made with.
bool isKey(const QString& text) {
    if (text.size() != keyLength)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // A byte order mark is kept, so it makes the text too long for a key.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString AccountKeys::keyDirectory(const QString& applicationSupportDirectory) {
    return QDir(applicationSupportDirectory).filePath(QStringLiteral("Kostkladde/Friends"));
}

QString AccountKeys::keyName(const QUrl& endpoint) {
    return QString::fromLatin1(
        QCryptographicHash::hash(endpoint.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha256)
            .toHex());
}

QString AccountKeys::generate() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof words));
    return QString::fromLatin1(bytes.toHex());
}

QCoro::Task<std::expected<AccountKeys::Lookup, AppError>> AccountKeys::key(QUrl endpoint,
                                                                           bool create) {
    const QString name = keyName(endpoint);
    const QString file = QDir(m_directory).filePath(name);

    // 1. The credential store.
    const CredentialStore::Result stored = co_await m_credentials->read(name);
    switch (stored.status) {
    case CredentialStore::Status::done:
        if (!isKey(stored.secret))
            co_return std::unexpected(AppError{openFailed});
        co_return Lookup{stored.secret};
    case CredentialStore::Status::failed:
        co_return std::unexpected(AppError{openFailed});
    case CredentialStore::Status::notFound:
    case CredentialStore::Status::unavailable:
        break;
    }

    // 2. The key file, kept where the system has no credential store.
    const auto bytes = m_storage.readFile(file);
    if (bytes) {
        const auto text = strictUtf8(*bytes);
        if (!text || !isKey(*text))
            co_return std::unexpected(AppError{openFailed});
        co_return Lookup{*text};
    }
    if (!bytes.error().noSuchFile)
        co_return std::unexpected(bytes.error().error);
    if (!create)
        co_return Lookup{};

    // 3. A new key, in the credential store when there is one, else in the key file.
    const QString key = generate();
    if (stored.status == CredentialStore::Status::notFound) {
        switch (co_await m_credentials->write(name, key)) {
        case CredentialStore::Status::done:
            co_return Lookup{key};
        case CredentialStore::Status::unavailable:
            break;
        default:
            co_return std::unexpected(AppError{setupFailed});
        }
    }
    if (auto made = m_storage.createDirectory(m_directory); !made)
        co_return std::unexpected(made.error());
    if (auto written = m_storage.writeAtomically(file, key.toUtf8()); !written)
        co_return std::unexpected(written.error());
    co_return Lookup{key};
}
