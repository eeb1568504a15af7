#pragma once

// A friends service on a temporary SQLite file, driven through handle() as a transport would,
// with people who sign up and befriend each other through the service itself.

#include "handler.h"
#include "jsonwriter.h"
#include "schema.h"
#include "sharedrecipe.h"
#include "sqlitedatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

// Rules that never refuse anything: each test sets the one it looks at.
inline RateLimits::Rules noLimits() {
    const RateRule open{1e9, std::chrono::milliseconds(1)};
    return {open, open, open, open, open, open, open};
}

// The account key of a person named by one hexadecimal digit ("a" → "aaaa…").
inline std::string keyOf(char person) {
    return std::string(64, person);
}

inline QByteArray recipeJson(const QString& name, const QString& steps = "Kochen.") {
    Recipe recipe;
    recipe.name = name;
    recipe.tag = "Mittagessen";
    recipe.time = 30;
    recipe.servings = 2;
    recipe.ingredients = {{"Rote Linsen", 250, 340, std::nullopt, FoodUnit::g}};
    recipe.steps = steps;
    // Written without the size limit of encoded(), so that tests can go beyond it.
    JsonWriter writer = JsonWriter::compact();
    SharedRecipe::from(recipe).write(writer);
    return writer.take();
}

inline std::string deliveryBody(const QString& id, const QString& recipient,
                                const QByteArray& recipe) {
    return QByteArray(R"({"id":")" + id.toUtf8() + R"(","recipient":")" + recipient.toUtf8() +
                      R"(","recipe":)" + recipe + "}")
        .toStdString();
}

struct ServiceWorld {
    QTemporaryDir directory;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<Store> store;
    std::unique_ptr<RateLimits> limits;
    std::chrono::steady_clock::time_point now{};
    std::vector<ServiceResponse> answers; // every answer given, oldest first

    explicit ServiceWorld(RateLimits::Rules rules = noLimits())
        : limits(std::make_unique<RateLimits>(rules)) {
        auto opened = SqliteDatabase::open(directory.filePath("friends.db").toStdString());
        if (opened && Schema::prepare(**opened)) {
            database = std::move(*opened);
            store = std::make_unique<Store>(*database);
        }
    }
    bool isValid() const { return store != nullptr; }

    ServiceResponse send(const ServiceRequest& request) {
        answers.push_back(handle(request, *store, *limits, now));
        return answers.back();
    }

    // A request of the person with `key` (nothing: without Authorization).
    ServiceResponse call(const std::string& method, const std::string& target,
                         const std::optional<std::string>& key, const std::string& body = {},
                         const std::string& peer = "192.0.2.1") {
        ServiceRequest request;
        request.method = method;
        request.target = target;
        if (key)
            request.authorization = "Bearer " + *key;
        if (!body.empty())
            request.contentType = "application/json";
        request.body = body;
        request.peer = peer;
        return send(request);
    }

    // The value of a header of the answer; a null array when it has none.
    static QByteArray header(const ServiceResponse& response, std::string_view name) {
        const auto value = response.header(name);
        return value ? QByteArray::fromStdString(*value) : QByteArray();
    }
    static QJsonObject object(const ServiceResponse& response) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).object();
    }

    QJsonObject state(char person) { return object(call("GET", "/v1/state", keyOf(person))); }
    QString code(char person) { return state(person)["me"].toObject()["code"].toString(); }
    // The id of the first entry of `list` ("friends", "requests", "inbox") in the state of
    // `person` whose name (for the inbox: sender) is `name`.
    QString idIn(char person, const QString& list, const QString& name) {
        const QString field = list == "inbox" ? "sender" : "name";
        for (const QJsonValue entry : state(person)[list].toArray())
            if (entry[field].toString() == name)
                return entry["id"].toString();
        return {};
    }

    int signUp(char person, const QString& name) {
        return call("POST", "/v1/profile", keyOf(person),
                    QByteArray(R"({"name":")" + name.toUtf8() + R"("})").toStdString())
            .status;
    }
    int invite(char from, char to) {
        return call("POST", "/v1/requests", keyOf(from),
                    QByteArray(R"({"code":")" + code(to).toUtf8() + R"("})").toStdString())
            .status;
    }
    int accept(char person, const QString& fromName) {
        return call("POST",
                    "/v1/requests/" + idIn(person, "requests", fromName).toStdString() + "/accept",
                    keyOf(person))
            .status;
    }
    int deliver(char from, const QString& recipientId, const QString& deliveryId,
                const QString& recipeName) {
        return call("POST", "/v1/inbox", keyOf(from),
                    deliveryBody(deliveryId, recipientId, recipeJson(recipeName)))
            .status;
    }

    // The states of `people`, for seeing that a refused request changed nothing.
    QByteArray everything(const std::string& people) {
        QByteArray all;
        for (const char person : people)
            all += QByteArray::fromStdString(call("GET", "/v1/state", keyOf(person)).body) + "\n";
        return all;
    }
};
