#pragma once

#include "accountkey.h"
#include "apperror.h"
#include "credentialstore.h"
#include "friendsrecords.h"
#include "httpsclient.h"
#include "recipe.h"
#include "storage.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Diary;

// The client of the friends service, an HTTPS JSON interface under "v1/" through which users
// find each other by friend code and send each other recipes. One object for the whole app,
// on the main thread. One operation runs at a time (`busy`); its outcome for the user is in
// `notice`. No operation throws or fails outward: every failure ends in `notice` (or, when
// saving into the diary fails, in the diary's error).
//
// Each exchange with the service ends within its deadline (30 s), also when the service
// sends a byte now and then, so no operation stays `busy` waiting for the service. Messages
// and names from the service are cleaned for the screen (ServerText) before they are shown.
//
// Going away ends the running operation (the rule ProductLookup follows too): the destructor
// aborts its exchange or stops its wait for the account key, and so resumes its coroutines
// while every member they use still exists. They end as cancelled (send() gives false) without
// a notice or a signal, and nothing touches the session after that; a caller resumed this way
// must not use the session either. A key lookup still waiting for the credential store goes on
// by itself with what it keeps, and its answer is dropped.
class FriendsSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)

public:
    struct Options {
        // The service's base address; nothing when the app has none (not configured).
        std::optional<QUrl> endpoint;
        // Where key files are kept (AccountKeys::keyDirectory()).
        QString keyDirectory;
        // Where the key is kept first; nothing for the system's credential store.
        std::shared_ptr<CredentialStore> credentials;
        // The HTTP client; nothing for one of the session's own. Requests are made with
        // `tls`, so a manager must not be shared with requests of another trust
        // configuration (it reuses TLS sessions).
        QNetworkAccessManager* network = nullptr;
        // The certificates the service is trusted by; nothing for the system's.
        std::optional<QSslConfiguration> tls;
        // How long one exchange with the service may take in all.
        std::chrono::milliseconds deadline{30000};
        Storage storage;
    };

    explicit FriendsSession(Options options, QObject* parent = nullptr);
    ~FriendsSession() override;

    // The address in the app resource "endpoint.txt": trimmed, parsed as a URL, accepted only
    // with the scheme "https" (exactly) and a host.
    static std::optional<QUrl> parseEndpoint(QByteArrayView text);
    static std::optional<QUrl> endpointFromResources(const Storage& storage = Storage());

    // The certificates in `pem` as the only ones the service is trusted by: the default
    // configuration with exactly them as its CA certificates, so that neither the system's
    // certificates nor any loaded on demand count. Nothing when the text holds no certificate
    // or a "BEGIN CERTIFICATE" block that does not read as one.
    static std::optional<QSslConfiguration> trustFor(QByteArrayView pem);
    // The trust the app was built with, for Options::tls: trustFor the app resource
    // "friends-certificate.pem" (bundled by the build setting KK_FRIENDS_CERTIFICATE, for a
    // service with its own certificate, such as the one it makes itself); nothing when the app
    // carries no such resource, so the system's certificates are trusted. A bundled
    // certificate that cannot be read is a fault of the build: then no certificate at all is
    // trusted, and every exchange fails its certificate check instead of trusting the
    // system's certificates in its place.
    //
    // The app fills Options::tls with it and leaves Options::network empty, so the session's
    // own manager carries this trust and no other requests of the app are affected:
    //     options.endpoint = FriendsSession::endpointFromResources();
    //     options.tls = FriendsSession::trustFromResources();
    static std::optional<QSslConfiguration> trustFromResources(const Storage& storage = Storage());

    const std::optional<QUrl>& endpoint() const { return m_endpoint; }
    bool isConfigured() const { return m_endpoint.has_value(); }
    // The last state the service sent; nothing before the first answer, after an answer of
    // null and after a 401 answer.
    const std::optional<FriendsSnapshot>& state() const { return m_state; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& notice() const { return m_notice; }

    // Loads `state`, when configured, idle and an account key exists.
    QCoro::Task<> refresh();
    // Creates the user's profile with `name` as typed (the only operation that may create the
    // account key), then reloads `state`.
    QCoro::Task<> registerProfile(QString name);
    // Sends a friend request to the owner of `code`, passed through unchanged.
    QCoro::Task<> invite(QString code);
    // Accepts or declines the friend request `id`, then reloads `state`.
    QCoro::Task<> respond(QString id, bool accept);
    // Delivers a copy of `recipe` into the inbox of `person`; `id` names the delivery, so a
    // retry carries the id of the first attempt. True when delivered.
    QCoro::Task<bool> send(Recipe recipe, FriendPerson person, QString id);
    // Copies an inbox recipe into `diary` (once, as "shared-" + the item's id), removes it
    // from the inbox and reloads `state`. True when all of that was done; false also when the
    // diary refused the recipe (its error says why, shown by the app's alert, so there is no
    // notice) and the item stays in the inbox.
    QCoro::Task<bool> save(FriendRecipe item, Diary& diary);

    // Ends the running exchange; its operation stops without a notice.
    void cancel();

Q_SIGNALS:
    void stateChanged();
    void busyChanged();
    void noticeChanged();

private:
    // Why an operation stopped: the message for the user, or a cancellation, which shows none.
    struct Failure {
        AppError error;
        bool cancelled = false;
    };
    template <typename T> using Result = std::expected<T, Failure>;
    // The body of a successful (2xx) answer.
    struct Reply {
        QByteArray body;
    };
    using Operation = std::function<QCoro::Task<Result<void>>()>;
    enum class Method { get, post, remove };
    struct KeyWait;

    // Runs `operation` under `busy` and turns its failure into `notice`; false when it did
    // not complete or was not started because another one runs.
    QCoro::Task<bool> perform(Operation operation);
    // The account key (AccountKeys::key), or a cancellation when the session goes away first.
    [[nodiscard]] QCoro::Task<Result<AccountKeys::Lookup>> accountKey(bool create);
    // Looks the key up with copies of what it needs and hands the outcome to `wait`.
    static QCoro::Task<> lookUpKey(AccountKeys keys, std::shared_ptr<CredentialStore> store,
                                   QUrl endpoint, bool create, std::shared_ptr<KeyWait> wait);
    // One exchange with the service: `route` is the path below "v1/", one element per path
    // segment (ids from the service stay single segments).
    [[nodiscard]] QCoro::Task<Result<Reply>> request(QStringList route, Method method,
                                                     std::optional<QByteArray> body, bool create);
    // Loads and publishes the state.
    [[nodiscard]] QCoro::Task<Result<void>> reload();

    // The steps of the public operations.
    [[nodiscard]] QCoro::Task<Result<void>> refreshSteps();
    [[nodiscard]] QCoro::Task<Result<void>> registerSteps(QString name);
    [[nodiscard]] QCoro::Task<Result<void>> inviteSteps(QString code);
    [[nodiscard]] QCoro::Task<Result<void>> respondSteps(QString id, bool accept);
    [[nodiscard]] QCoro::Task<Result<void>> sendSteps(Recipe recipe, FriendPerson person,
                                                      QString id);
    [[nodiscard]] QCoro::Task<Result<void>> saveSteps(FriendRecipe item, QPointer<Diary> diary);

    void setState(std::optional<FriendsSnapshot> state);
    void setBusy(bool busy);
    void setNotice(std::optional<QString> notice);

    std::optional<QUrl> m_endpoint;
    std::shared_ptr<CredentialStore> m_credentials;
    AccountKeys m_keys;
    HttpsClient m_http;
    std::optional<QSslConfiguration> m_tls;
    std::chrono::milliseconds m_deadline;

    std::optional<FriendsSnapshot> m_state;
    bool m_busy = false;
    std::optional<QString> m_notice;

    std::shared_ptr<KeyWait> m_keyWait; // the wait for the account key, while it lasts
    bool m_closing = false;             // the destructor runs: operations end as cancelled
};
