#include "friendssession.h"

#include "diary.h"
#include "servertext.h"
#include "sharedrecipe.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString setUpFirst = QStringLiteral("Richte zuerst dein Freunde-Profil ein.");
const QString unreachable = QStringLiteral("Der Freunde-Dienst ist gerade nicht erreichbar.");
const QString badId =
    QStringLiteral("Die Antwort des Freunde-Dienstes enthält eine ungültige Kennung.");
const QString tooLarge = QStringLiteral("Die Antwort des Freunde-Dienstes ist zu groß.");
const QString tooSlow = QStringLiteral("Der Freunde-Dienst hat nicht rechtzeitig geantwortet.");

constexpr std::chrono::milliseconds transferTimeout{15000}; // without progress
constexpr qsizetype bodyLimit = 4 * 1024 * 1024;

// The German sentence for an exchange that got no HTTP answer (time-outs have their own).
QString transportMessage(QNetworkReply::NetworkError error) {
    // Something answered, but not in HTTP.
    if (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure)
        return unreachable;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server des Freunde-Dienstes wurde nicht gefunden.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "Es konnte keine sichere Verbindung zum Freunde-Dienst hergestellt werden.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Es besteht keine Internetverbindung.");
    default:
        return QStringLiteral("Die Verbindung zum Freunde-Dienst ist fehlgeschlagen.");
    }
}

// The address of `route` below "v1/" of the endpoint's path. Each element becomes one path
// segment with everything but unreserved characters percent-encoded, so "/", "?", "#" and "%"
// in an id cannot change the route. Segments that percent-encoding cannot protect (empty,
// "." and "..", which URLs resolve) give nothing.
std::optional<QUrl> routeUrl(const QUrl& endpoint, const QStringList& route) {
    QString path = endpoint.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("v1");
    for (const QString& segment : route) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QUrl url = endpoint;
    url.setPath(path, QUrl::StrictMode);
    return url;
}

// The path segments below "v1/" (see routeUrl()).
template <typename... Parts> QStringList route(const Parts&... parts) {
    return {QString(parts)...};
}

} // namespace

FriendsSession::FriendsSession(Options options, QObject* parent)
    : QObject(parent), m_endpoint(std::move(options.endpoint)),
      m_credentials(options.credentials ? std::move(options.credentials)
                                        : std::make_shared<KeychainStore>()),
      m_keys(options.keyDirectory, *m_credentials, options.storage),
      m_http(options.network ? options.network : new QNetworkAccessManager(this)),
      m_tls(std::move(options.tls)), m_deadline(options.deadline) {}

// The session's wait for the account key. The lookup itself runs in a coroutine of its own
// (lookUpKey), so that the session can stop waiting before the credential store answers.
struct FriendsSession::KeyWait {
    std::optional<Result<AccountKeys::Lookup>> outcome;
    std::coroutine_handle<> waiting;

    // The first outcome counts and resumes the waiting coroutine; a later one is dropped.
    void finish(Result<AccountKeys::Lookup> result) {
        if (outcome)
            return;
        outcome = std::move(result);
        if (waiting)
            std::exchange(waiting, {}).resume();
    }

    // What the waiting coroutine awaits. It only points to the wait, since GCC 12 works on a
    // copy of an awaiter named in a co_await.
    struct Awaiter {
        KeyWait* wait;

        bool await_ready() const noexcept { return wait->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> coroutine) noexcept {
            wait->waiting = coroutine;
        }
        Result<AccountKeys::Lookup> await_resume() { return std::move(*wait->outcome); }
    };
};

FriendsSession::~FriendsSession() {
    // The running operation is resumed from here, while the members it uses still exist, and
    // ends as cancelled.
    m_closing = true;
    if (const std::shared_ptr<KeyWait> wait = m_keyWait)
        wait->finish(std::unexpected(Failure{{}, true}));
    m_http.cancelAll(); // finishes the exchange, which resumes request() at once
}

std::optional<QUrl> FriendsSession::parseEndpoint(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder.decode(bytes)).trimmed();
    if (decoder.hasError())
        return std::nullopt;
    // QUrl lower-cases the scheme, so the exact spelling is checked on the text.
    if (!text.startsWith(QLatin1StringView("https:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> FriendsSession::endpointFromResources(const Storage& storage) {
    const auto path = storage.resource(QStringLiteral("endpoint"), QStringLiteral("txt"));
    if (!path)
        return std::nullopt;
    // Resources live in the Qt resource system, which only QFile reads.
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseEndpoint(file.readAll());
}

std::optional<QSslConfiguration> FriendsSession::trustFor(QByteArrayView pem) {
    const QByteArray text = pem.toByteArray();
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(text, QSsl::Pem);
    // Qt leaves out blocks it cannot read; a damaged one must not go unnoticed.
    if (certificates.isEmpty() || certificates.size() != text.count("-----BEGIN CERTIFICATE-----"))
        return std::nullopt;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(certificates); // also ends loading the system's on demand
    return configuration;
}

std::optional<QSslConfiguration> FriendsSession::trustFromResources(const Storage& storage) {
    const auto path =
        storage.resource(QStringLiteral("friends-certificate"), QStringLiteral("pem"));
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (file.open(QIODevice::ReadOnly))
        if (auto trust = trustFor(file.readAll()))
            return trust;
    QSslConfiguration nothingTrusted = QSslConfiguration::defaultConfiguration();
    nothingTrusted.setCaCertificates({});
    return nothingTrusted;
}

void FriendsSession::setState(std::optional<FriendsSnapshot> state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void FriendsSession::setBusy(bool busy) {
    m_busy = busy;
    Q_EMIT busyChanged();
}

void FriendsSession::setNotice(std::optional<QString> notice) {
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void FriendsSession::cancel() {
    m_http.cancelAll();
}

QCoro::Task<bool> FriendsSession::perform(Operation operation) {
    if (m_busy || m_closing)
        co_return false;
    setBusy(true);
    setNotice(std::nullopt);
    const Result<void> outcome = co_await operation();
    if (m_closing)
        co_return false; // resumed by the destructor: no notice, no signal
    if (!outcome && !outcome.error().cancelled)
        setNotice(outcome.error().error.message);
    setBusy(false);
    co_return outcome.has_value();
}

QCoro::Task<FriendsSession::Result<AccountKeys::Lookup>> FriendsSession::accountKey(bool create) {
    const auto wait = std::make_shared<KeyWait>();
    m_keyWait = wait;
    // The lookup keeps a copy of the keys and the credential store, so it may outlast the
    // session; it runs on by itself when the session stops waiting.
    (void)lookUpKey(m_keys, m_credentials, *m_endpoint, create, wait);
    KeyWait::Awaiter awaiter{wait.get()};
    auto key = co_await awaiter;
    m_keyWait.reset();
    co_return key;
}

QCoro::Task<> FriendsSession::lookUpKey(AccountKeys keys,
                                        [[maybe_unused]] std::shared_ptr<CredentialStore> store,
                                        QUrl endpoint, bool create, std::shared_ptr<KeyWait> wait) {
    // `store` is the one `keys` reads from: kept alive until the lookup ends.
    auto key = co_await keys.key(endpoint, create);
    if (key)
        wait->finish(std::move(*key));
    else
        wait->finish(std::unexpected(Failure{key.error()}));
}

QCoro::Task<FriendsSession::Result<FriendsSession::Reply>>
FriendsSession::request(QStringList route, Method method, std::optional<QByteArray> body,
                        bool create) {
    auto fail = [](const QString& message) { return std::unexpected(Failure{{message}}); };

    // 1.–2. The service and the account key.
    if (!m_endpoint)
        co_return fail(setUpFirst);
    const auto key = co_await accountKey(create);
    if (!key)
        co_return std::unexpected(key.error());
    if (!key->key)
        co_return fail(setUpFirst);

    // 3.–4. The request: no redirects (the key never goes elsewhere), no cookies.
    const auto url = routeUrl(*m_endpoint, route);
    if (!url)
        co_return fail(badId);
    HttpsRequest request;
    request.request.setUrl(*url);
    request.request.setRawHeader("Authorization", "Bearer " + key->key->toLatin1());
    if (body)
        request.request.setRawHeader("Content-Type", "application/json");
    request.method = method == Method::get    ? QByteArrayLiteral("GET")
                     : method == Method::post ? QByteArrayLiteral("POST")
                                              : QByteArrayLiteral("DELETE");
    request.body = std::move(body);
    request.redirects = HttpsRequest::Redirects::none;
    request.maximumBodySize = bodyLimit;
    request.transferTimeout = transferTimeout;
    request.deadline = m_deadline;
    request.tls = m_tls;

    // 5. Send and wait. The task is named before it is awaited: GCC 12 destroys an object
    // built inside a co_await twice.
    QCoro::Task<HttpsAnswer> sending = m_http.send(std::move(request));
    const HttpsAnswer answer = co_await sending;
    using Outcome = HttpsAnswer::Outcome;
    switch (answer.outcome) {
    case Outcome::cancelled:
        co_return std::unexpected(Failure{{}, true});
    case Outcome::tooLarge:
        if (answer.status == 401)
            setState(std::nullopt);
        co_return fail(tooLarge);
    case Outcome::timedOut:
        co_return fail(tooSlow);
    case Outcome::failed:
        co_return fail(transportMessage(answer.error));
    case Outcome::answered:
        break;
    }

    // 6. Success.
    if (answer.status >= 200 && answer.status <= 299)
        co_return Reply{answer.body};

    // 7. Everything else.
    if (answer.status == 401)
        setState(std::nullopt);
    co_return fail(FriendsJson::decodeServerError(answer.body).value_or(unreachable));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::reload() {
    const auto reply = co_await request(route(u"state"_s), Method::get, std::nullopt, false);
    if (!reply)
        co_return std::unexpected(reply.error());
    const auto state = FriendsJson::decodeState(reply->body);
    if (!state)
        co_return std::unexpected(Failure{state.error()});
    setState(*state);
    co_return Result<void>{};
}

// Each operation below runs its steps under perform(). The steps are member coroutines that
// take their arguments by value, so everything they use lives in their own frame. The closure
// is named before the co_await: GCC 12 destroys a closure (or any aggregate) built inside a
// co_await expression twice.

QCoro::Task<> FriendsSession::refresh() {
    if (!isConfigured() || m_busy)
        co_return;
    Operation steps = [this] { return refreshSteps(); };
    co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::refreshSteps() {
    const auto key = co_await accountKey(false);
    if (!key)
        co_return std::unexpected(key.error());
    if (!key->key)
        co_return Result<void>{}; // no profile yet: nothing to ask the service
    co_return co_await reload();
}

QCoro::Task<> FriendsSession::registerProfile(QString name) {
    Operation steps = [this, name] { return registerSteps(name); };
    co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::registerSteps(QString name) {
    const auto reply =
        co_await request(route(u"profile"_s), Method::post, FriendsJson::nameBody(name), true);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (const auto account = FriendsJson::decodeAccount(reply->body); !account)
        co_return std::unexpected(Failure{account.error()});
    co_return co_await reload();
}

QCoro::Task<> FriendsSession::invite(QString code) {
    Operation steps = [this, code] { return inviteSteps(code); };
    co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::inviteSteps(QString code) {
    const auto reply =
        co_await request(route(u"requests"_s), Method::post, FriendsJson::inviteBody(code), false);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (const auto ok = FriendsJson::decodeReply(reply->body); !ok)
        co_return std::unexpected(Failure{ok.error()});
    setNotice(u"Freundesanfrage verschickt."_s);
    co_return Result<void>{};
}

QCoro::Task<> FriendsSession::respond(QString id, bool accept) {
    Operation steps = [this, id, accept] { return respondSteps(id, accept); };
    co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::respondSteps(QString id, bool accept) {
    Result<Reply> reply;
    if (accept)
        reply = co_await request(route(u"requests"_s, id, u"accept"_s), Method::post, std::nullopt,
                                 false);
    else
        reply = co_await request(route(u"requests"_s, id), Method::remove, std::nullopt, false);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (const auto ok = FriendsJson::decodeReply(reply->body); !ok)
        co_return std::unexpected(Failure{ok.error()});
    co_return co_await reload();
}

QCoro::Task<bool> FriendsSession::send(Recipe recipe, FriendPerson person, QString id) {
    Operation steps = [this, recipe, person, id] { return sendSteps(recipe, person, id); };
    co_return co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>>
FriendsSession::sendSteps(Recipe recipe, FriendPerson person, QString id) {
    const auto shared = SharedRecipe::from(recipe).encoded();
    if (!shared)
        co_return std::unexpected(Failure{shared.error()});
    const auto reply = co_await request(route(u"inbox"_s), Method::post,
                                        FriendsJson::deliveryBody(id, person.id, *shared), false);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (const auto ok = FriendsJson::decodeReply(reply->body); !ok)
        co_return std::unexpected(Failure{ok.error()});
    setNotice(u"Rezept an "_s + ServerText::cleaned(person.name, ServerText::nameLength) +
              u" verschickt."_s);
    co_return Result<void>{};
}

QCoro::Task<bool> FriendsSession::save(FriendRecipe item, Diary& diary) {
    QPointer<Diary> store = &diary;
    Operation steps = [this, item, store] { return saveSteps(item, store); };
    co_return co_await perform(std::move(steps));
}

QCoro::Task<FriendsSession::Result<void>> FriendsSession::saveSteps(FriendRecipe item,
                                                                    QPointer<Diary> diary) {
    // 1. The recipe as the sender shared it.
    const auto reply =
        co_await request(route(u"inbox"_s, item.id), Method::get, std::nullopt, false);
    if (!reply)
        co_return std::unexpected(reply.error());
    const auto document = FriendsJson::parse(reply->body);
    if (!document)
        co_return std::unexpected(Failure{document.error()});
    const auto shared = SharedRecipe::decode(document->root());
    if (!shared)
        co_return std::unexpected(Failure{FriendsJson::invalidAnswer(shared.error())});

    // 2.–3. A recipe of the diary, named after the inbox item so it is saved only once.
    auto recipe = shared->makeRecipe();
    if (!recipe)
        co_return std::unexpected(Failure{recipe.error()});
    recipe->id = u"shared-"_s + item.id;

    // 4.–5. Into the diary, unless an earlier attempt saved it already. A diary that refuses
    // the change (unreadable, full, not writable) has set its error, which the app shows in
    // its one alert: the operation ends without a notice, and the item stays in the inbox.
    if (!diary)
        co_return std::unexpected(Failure{{}, true});
    const auto& recipes = diary->data().recipes;
    const bool saved = std::any_of(recipes.cbegin(), recipes.cend(),
                                   [&](const Recipe& r) { return r.id == recipe->id; });
    if (!saved) {
        if (const auto changed = diary->change([&](Backup& data) { data.recipes.append(*recipe); });
            !changed)
            co_return std::unexpected(Failure{changed.error(), true}); // no notice: see above
    }

    // 6.–8. Out of the inbox, and the new state.
    const auto removed =
        co_await request(route(u"inbox"_s, item.id), Method::remove, std::nullopt, false);
    if (!removed)
        co_return std::unexpected(removed.error());
    if (const auto ok = FriendsJson::decodeReply(removed->body); !ok)
        co_return std::unexpected(Failure{ok.error()});
    if (const auto reloaded = co_await reload(); !reloaded)
        co_return reloaded;
    setNotice(u"Rezept in deiner Sammlung gespeichert."_s);
    co_return Result<void>{};
}
