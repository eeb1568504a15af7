/*
 * Turns a request to the friends service into a JSON answer: checks the caller's request rate and
 * key, runs the matching operation on the store and words refusals as German sentences. handle()
 * runs screen() and, if that refuses nothing, operate(), which works out route and key again and
 * hands them to one operation function in a Call. Operations that need a profile run inside
 * Call::asAccount(), which first looks up the account by the key's digest. Store results have two
 * layers: a database error, which becomes 503, and an outcome, which picks the status. Rate limits
 * are shared state, so the order of checks decides which refused requests still count.
 */
#include "handler.h"

#include "bearerkey.h"
#include "friendcode.h"
#include "peeraddress.h"
#include "randomtext.h"
#include "route.h"
#include "servertext.h"
#include "servicejson.h"

#include <QString>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using Kind = RateLimits::Kind;

namespace {

// What the user reads in the app when something is refused.
namespace Text {
const QString badKey = u"Der Schlüssel deines Freunde-Profils fehlt oder ist ungültig."_s;
const QString setUpFirst = u"Richte zuerst dein Freunde-Profil ein."_s;
const QString unknownPath = u"Diese Adresse gibt es beim Freunde-Dienst nicht."_s;
const QString wrongMethod = u"Diese Anfrage ist hier nicht möglich."_s;
const QString tooLarge = u"Die Anfrage ist zu groß."_s;
const QString unreadable = u"Die Anfrage ist unlesbar."_s;
const QString notJson = u"Die Anfrage muss JSON enthalten."_s;
const QString unavailable =
    u"Der Freunde-Dienst hat gerade ein Problem. Bitte versuche es später erneut."_s;
const QString noName = u"Bitte gib einen Anzeigenamen ein."_s;
// The %1 is filled from ServiceLimits::nameLength, so the sentence follows the limit when that
// changes.
const QString longName = u"Der Anzeigename darf höchstens %1 Zeichen lang sein."_s;
const QString invalidCode = u"Das ist kein gültiger Freundescode."_s;
const QString unknownCode = u"Dieser Freundescode ist unbekannt."_s;
const QString ownCode = u"Das ist dein eigener Freundescode."_s;
const QString alreadyFriends = u"Ihr seid bereits befreundet."_s;
const QString unknownRequest = u"Diese Freundesanfrage gibt es nicht mehr."_s;
const QString invalidDeliveryId = u"Die Lieferung hat keine gültige Kennung."_s;
const QString otherRecipient = u"Diese Lieferung wurde schon an jemand anderen geschickt."_s;
const QString invalidRecipe = u"Das Rezept ist ungültig."_s;
const QString largeRecipe = u"Das Rezept ist zu groß."_s;
const QString notFriend = u"Rezepte kannst du nur an bestätigte Freunde schicken."_s;
const QString inboxFull = u"Der Rezept-Posteingang dieser Person ist voll."_s;
const QString unknownRecipe = u"Dieses Rezept ist nicht mehr im Posteingang."_s;
} // namespace Text

// The status for a body the operation cannot use (a malformed or invalid request, a code
// that is none, a recipe the app could not save). Not 400: the app's HTTP layer (Qt) reports
// 400 as a protocol failure and shows its own "not reachable" sentence instead of ours.
constexpr int unusable = 422;

// The body must already be encoded JSON, as it is sent unchanged. The last member, the problem
// text, stays empty here; unavailable() fills it in.
ServiceResponse answer(int status, std::string body) {
    return {status,
            std::move(body),
            {{"Content-Type", "application/json"},
             {"Cache-Control", "no-store"},
             {"X-Content-Type-Options", "nosniff"}},
            {}};
}

ServiceResponse failure(int status, const QString& message) {
    return answer(status, ServiceJson::error(message));
}

// The database's own message goes into `problem` alone; the body holds the fixed sentence, so no
// database detail reaches the user.
ServiceResponse unavailable(const SqlError& error) {
    ServiceResponse response = failure(503, Text::unavailable);
    response.problem = error.message;
    return response;
}

// "Zu viele Anfragen. Bitte versuche es in 30 Sekunden erneut."
ServiceResponse tooMany(std::chrono::seconds wait) {
    const auto seconds = wait.count();
    // Rounds up, so the sentence never names too short a wait: 61 seconds give (61 + 59) / 60 = 2
    // minutes, 60 seconds give 1.
    const auto minutes = (seconds + 59) / 60;
    // The tests on seconds must come first, because `minutes` is 1 for 1 to 60 seconds alike.
    const QString when = seconds == 1   ? u"einer Sekunde"_s
                         : seconds < 60 ? u"%1 Sekunden"_s.arg(seconds)
                         : minutes == 1 ? u"einer Minute"_s
                                        : u"%1 Minuten"_s.arg(minutes);
    ServiceResponse response =
        failure(429, u"Zu viele Anfragen. Bitte versuche es in %1 erneut."_s.arg(when));
    // The header carries the exact seconds, even where the sentence is rounded up to minutes.
    response.headers.emplace_back("Retry-After", std::to_string(seconds));
    return response;
}

// "application/json", in any case, with or without parameters ("; charset=utf-8").
bool isJson(std::string_view contentType) {
    // Without a ';' find() returns npos, and substr() then keeps the whole value.
    contentType = contentType.substr(0, contentType.find(';'));
    // Trimming follows the cut, so the space in "application/json ; charset=utf-8" goes too.
    while (!contentType.empty() && (contentType.back() == ' ' || contentType.back() == '\t'))
        contentType.remove_suffix(1);
    while (!contentType.empty() && (contentType.front() == ' ' || contentType.front() == '\t'))
        contentType.remove_prefix(1);
    constexpr std::string_view json = "application/json";
    // The sizes are compared first, because std::equal reads as many characters from contentType
    // as `json` has.
    return contentType.size() == json.size() &&
           std::equal(json.begin(), json.end(), contentType.begin(), [](char a, char b) {
               // Only `b` is lowered, as `json` is lower-case already: 'J' is 74, and 74 + 32 =
               // 106 is 'j'.
               return a == (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
           });
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// One request on its way through the operations.
struct Call {
    // The references borrow from operate() and its caller, so a Call must not outlive that one
    // request.
    const ServiceRequest& request;
    const Route& route;
    Store& store;
    RateLimits& limits;
    std::chrono::steady_clock::time_point now;
    std::string address; // rateGroup() of the peer
    std::string digest;  // of the account key

    // An empty result means go on; a value is the time to wait, which the operations pass to
    // tooMany().
    std::optional<std::chrono::seconds> limit(Kind kind, const std::string& who) const {
        return limits.take(kind, who, now);
    }

    // Runs `operation` with the key's account; 409 when the key has none.
    template <typename Operation> ServiceResponse asAccount(Operation operation) {
        // The outer test is for a failed query, the inner one for a key without an account. The
        // account lives in this local, so `operation` must not keep the reference it receives.
        const auto account = store.account(digest);
        if (!account)
            return unavailable(account.error());
        if (!*account)
            return failure(409, Text::setUpFirst);
        return operation(**account);
    }
};

ServiceResponse state(Call& call) {
    const auto account = call.store.account(call.digest);
    if (!account)
        return unavailable(account.error());
    // A key without a profile is no error here, which is why this operation does not use
    // asAccount(), whose answer would be 409.
    if (!*account)
        return answer(200, ServiceJson::state(std::nullopt));
    const auto snapshot = call.store.snapshot(**account);
    if (!snapshot)
        return unavailable(snapshot.error());
    return answer(200, ServiceJson::state(*snapshot));
}

// Serves two cases: a key without an account gets a new one, a key that has one is renamed.
ServiceResponse createProfile(Call& call) {
    const auto typed = ServiceJson::name(call.request.body);
    if (!typed)
        return failure(unusable, typed.error());
    // The name as the others will see it: one line, no controls, trimmed.
    const QString name = ServerText::cleaned(*typed, ServiceLimits::otherBody);
    if (name.isEmpty())
        return failure(unusable, Text::noName);
    // Cleaning again with the display limit leaves a name that fits unchanged, so a difference
    // means it is too long. Such a name is refused instead of being stored shortened.
    if (ServerText::cleaned(name, ServiceLimits::nameLength) != name)
        return failure(unusable, Text::longName.arg(ServiceLimits::nameLength));

    const auto account = call.store.account(call.digest);
    if (!account)
        return unavailable(account.error());
    if (*account) {
        // Renaming returns before the limit on new accounts, so it uses up none of that allowance.
        if (const auto renamed = call.store.rename((*account)->id, utf8(name)); !renamed)
            return unavailable(renamed.error());
        // The answer is built from a copy of the account read above with the new name put in,
        // which saves a second query.
        Account renamed = **account;
        renamed.name = utf8(name);
        return answer(200, ServiceJson::account(renamed));
    }
    // Taken only once the name is valid and the key is known to have no account, so a rejected
    // name does not count against the address.
    if (const auto wait = call.limit(Kind::newAccount, call.address))
        return tooMany(*wait);
    const auto created = call.store.createAccount(call.digest, utf8(name));
    if (!created)
        return unavailable(created.error());
    return answer(200, ServiceJson::account(*created));
}

ServiceResponse invite(Call& call) {
    // Every attempt counts, so that codes cannot be tried out.
    if (const auto wait = call.limit(Kind::inviteByKey, call.digest))
        return tooMany(*wait);
    // Reached only when the key's own limit allows the attempt; one refused there does not count
    // against the address.
    if (const auto wait = call.limit(Kind::inviteByAddress, call.address))
        return tooMany(*wait);
    const auto typed = ServiceJson::code(call.request.body);
    if (!typed)
        return failure(unusable, typed.error());
    return call.asAccount([&](const Account& me) {
        // Parsed inside asAccount(), so a key without a profile gets 409 even if its code is
        // invalid too. A body that cannot be read gets 422 before either.
        const auto code = FriendCode::parse(*typed);
        if (!code)
            return failure(unusable, Text::invalidCode);
        const auto invitation = call.store.invite(me, *code);
        if (!invitation)
            return unavailable(invitation.error());
        // There is no default: an outcome added to the enum without a case here would run on to
        // the 200 below.
        switch (*invitation) {
        case Store::Invitation::sent:
        case Store::Invitation::becameFriends:
            break;
        case Store::Invitation::alreadyFriends:
            return failure(409, Text::alreadyFriends);
        case Store::Invitation::ownCode:
            return failure(unusable, Text::ownCode);
        case Store::Invitation::unknownCode:
            return failure(404, Text::unknownCode);
        }
        return answer(200, ServiceJson::ok());
    });
}

ServiceResponse answerRequest(Call& call, bool accept) {
    return call.asAccount([&](const Account& me) {
        // Starts as "not found", so an id of the wrong form skips the store and gets the same 404
        // as a request the store does not find.
        Store::Result<bool> done = false;
        if (RandomText::isId(call.route.id))
            done = accept ? call.store.accept(me, call.route.id)
                          : call.store.decline(me, call.route.id);
        if (!done)
            return unavailable(done.error());
        if (!*done)
            return failure(404, Text::unknownRequest);
        return answer(200, ServiceJson::ok());
    });
}

ServiceResponse deliver(Call& call) {
    // Counted before the body is parsed, so malformed deliveries use up the allowance as well.
    if (const auto wait = call.limit(Kind::delivery, call.digest))
        return tooMany(*wait);
    const auto delivery = ServiceJson::delivery(call.request.body);
    if (!delivery)
        return failure(unusable, delivery.error());
    return call.asAccount([&](const Account& me) {
        const QString& id = delivery->id;
        // An id of 128 UTF-16 units passes, one of 129 does not. Control characters such as a line
        // break are refused anywhere in it.
        if (id.isEmpty() || id.size() > ServiceLimits::deliveryIdLength ||
            std::any_of(id.begin(), id.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; }))
            return failure(unusable, Text::invalidDeliveryId);
        // Only what the app can take into its recipes is delivered, so that nothing sticks in
        // an inbox that the recipient could neither save nor see.
        const auto recipe = delivery->recipe.makeRecipe();
        // The built recipe serves as the validity check and supplies the name for the store; the
        // stored content comes from encoded() below.
        if (!recipe)
            return failure(unusable, Text::invalidRecipe);
        // The recipe is written anew, so the store receives this encoding and not the client's own
        // bytes. It yields nothing when the recipe is larger than a recipe file may be, which can
        // happen even if the request body was within its limit.
        const auto json = delivery->recipe.encoded();
        if (!json)
            return failure(413, Text::largeRecipe);
        const std::string recipient = utf8(delivery->recipient);
        // A recipient id of the wrong form keeps this value and gets the same 404 as an account
        // that is no friend.
        Store::Result<Store::Delivery> outcome = Store::Delivery::notFriend;
        if (RandomText::isId(recipient))
            outcome = call.store.deliver(me, recipient, utf8(delivery->id), utf8(recipe->name),
                                         json->toStdString());
        if (!outcome)
            return unavailable(outcome.error());
        // The first two outcomes share one answer, so the sender cannot tell a repeated delivery
        // from a new one.
        switch (*outcome) {
        case Store::Delivery::delivered:
        case Store::Delivery::repeated:
            break;
        case Store::Delivery::notFriend:
            return failure(404, Text::notFriend);
        case Store::Delivery::inboxFull:
            return failure(409, Text::inboxFull);
        case Store::Delivery::otherRecipient:
            return failure(409, Text::otherRecipient);
        }
        return answer(200, ServiceJson::ok());
    });
}

ServiceResponse fetchRecipe(Call& call) {
    return call.asAccount([&](const Account& me) {
        // A default-made result holds an empty optional, not an error, so an id of the wrong form
        // ends in the 404 below.
        Store::Result<std::optional<std::string>> recipe;
        if (RandomText::isId(call.route.id))
            recipe = call.store.recipe(me, call.route.id);
        if (!recipe)
            return unavailable(recipe.error());
        if (!*recipe)
            return failure(404, Text::unknownRecipe);
        // The stored text is already JSON and becomes the body as it is; `recipe` is not const so
        // that the text can be moved out.
        return answer(200, std::move(**recipe));
    });
}

ServiceResponse removeRecipe(Call& call) {
    return call.asAccount([&](const Account& me) {
        // As in answerRequest(), false covers both an id of the wrong form and a recipe the store
        // did not remove.
        Store::Result<bool> removed = false;
        if (RandomText::isId(call.route.id))
            removed = call.store.removeRecipe(me, call.route.id);
        if (!removed)
            return unavailable(removed.error());
        if (!*removed)
            return failure(404, Text::unknownRecipe);
        return answer(200, ServiceJson::ok());
    });
}

std::size_t bodyLimit(const Route& route) {
    // The match is tested before the operation, so a request without a valid route gets the small
    // limit.
    return route.match == Route::Match::found && route.operation == Operation::deliver
               ? ServiceLimits::deliveryBody
               : ServiceLimits::otherBody;
}

} // namespace

std::size_t bodyLimit(std::string_view method, std::string_view target) {
    return bodyLimit(findRoute(method, target));
}

ServiceResponse bodyTooLarge() {
    return failure(413, Text::tooLarge);
}

ServiceResponse databaseUnavailable(std::string problem) {
    // Wrapping the text in an SqlError gives a transport's database failure the same answer as a
    // failed query in an operation.
    return unavailable(SqlError{std::move(problem)});
}

ServiceResponse unreadableRequest() {
    return failure(400, Text::unreadable);
}

std::optional<ServiceResponse> screen(const ServiceRequest& request, std::size_t bodySize,
                                      RateLimits& limits,
                                      std::chrono::steady_clock::time_point now) {
    const std::string address = rateGroup(request.peer);
    // Comes first, so requests refused further down count against the address too.
    if (const auto wait = limits.take(Kind::request, address, now))
        return tooMany(*wait);
    const Route route = findRoute(request.method, request.target);
    // Compares `bodySize` and not request.body, which may still be empty here. Exactly 4096 bytes
    // pass on an ordinary route, 4097 do not.
    if (bodySize > bodyLimit(route))
        return bodyTooLarge();

    // Only the form of the key is checked; whether it has an account is found out later, in the
    // operation.
    const auto key = BearerKey::parse(request.authorization);
    if (!key)
        return failure(401, Text::badKey);
    // The limiter is given the digest, so the key itself does not enter the shared state.
    if (const auto wait = limits.take(Kind::keyRequest, BearerKey::digest(*key), now))
        return tooMany(*wait);

    // Judged after the key, so a caller without a well-formed key gets 401 for known and unknown
    // paths alike.
    switch (route.match) {
    case Route::Match::unknownPath:
        return failure(404, Text::unknownPath);
    case Route::Match::wrongMethod: {
        ServiceResponse response = failure(405, Text::wrongMethod);
        response.headers.emplace_back("Allow", route.allowed);
        return response;
    }
    case Route::Match::found:
        break;
    }
    // The content type matters only where a body is read; other requests may leave it out.
    if (takesBody(route.operation) && !isJson(request.contentType))
        return failure(415, Text::notJson);
    return std::nullopt;
}

ServiceResponse operate(const ServiceRequest& request, Store& store, RateLimits& limits,
                        std::chrono::steady_clock::time_point now) {
    const Route route = findRoute(request.method, request.target);
    const auto key = BearerKey::parse(request.authorization);
    // This test also guards the use of *key and route.operation below.
    if (!key || route.match != Route::Match::found)
        return failure(404, Text::unknownPath); // screen() refused it already
    // The values must stand in the order of Call's fields. `route` is a local that the Call refers
    // to, so both end with this function.
    Call call{request, route, store, limits, now, rateGroup(request.peer), BearerKey::digest(*key)};
    switch (route.operation) {
    case Operation::state:
        return state(call);
    case Operation::createProfile:
        return createProfile(call);
    case Operation::invite:
        return invite(call);
    case Operation::acceptRequest:
        return answerRequest(call, true);
    case Operation::declineRequest:
        return answerRequest(call, false);
    case Operation::deliver:
        return deliver(call);
    case Operation::fetchRecipe:
        return fetchRecipe(call);
    case Operation::removeRecipe:
        return removeRecipe(call);
    }
    // Reached only by an operation that has no case above, since every case returns.
    return failure(404, Text::unknownPath);
}

ServiceResponse handle(const ServiceRequest& request, Store& store, RateLimits& limits,
                       std::chrono::steady_clock::time_point now) {
    // The whole body is present here, so its real size takes the place of a declared length.
    if (auto refused = screen(request, request.body.size(), limits, now))
        return std::move(*refused);
    return operate(request, store, limits, now);
}
