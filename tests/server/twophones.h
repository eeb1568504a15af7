#pragma once

// Two phones with the friends client, as people use them: Anna and Ben sign up, become
// friends by Anna's code, Ben sends Anna a recipe (twice, as a retry does) and Anna takes it
// into her diary. Run against any friends service at `endpoint`.

#include "diary.h"
#include "friendssession.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace TwoPhones {

inline Recipe soup() {
    Recipe recipe;
    recipe.id = "R-7";
    recipe.name = "Linsensuppe";
    recipe.tag = "Mittagessen";
    recipe.time = 45;
    recipe.servings = 4;
    recipe.ingredients = {{"Rote Linsen", 250, 340, std::nullopt, FoodUnit::g},
                          {"Gemüsebrühe", 1000, 5, std::nullopt, FoodUnit::ml}};
    recipe.steps = "Linsen waschen.\nKochen.";
    return recipe;
}

inline QString displayForm(const QString& code) {
    return "KK-" + code.mid(0, 4) + "-" + code.mid(4, 4) + "-" + code.mid(8, 4);
}

// A phone's session; its key files and diary live in `directory`/`phone`.
inline std::unique_ptr<FriendsSession> session(const QUrl& endpoint, const QSslConfiguration& tls,
                                               const QString& directory, const QString& phone) {
    FriendsSession::Options options;
    options.endpoint = endpoint;
    options.keyDirectory = directory + "/" + phone + "/Kostkladde/Friends";
    options.credentials = std::make_shared<NoCredentialStore>();
    options.tls = tls;
    return std::make_unique<FriendsSession>(std::move(options));
}

// The whole story; a failed check ends it (see QTest::currentTestFailed()).
inline void run(const QUrl& endpoint, const QSslConfiguration& tls, const QString& directory) {
    const auto anna = session(endpoint, tls, directory, "anna");
    const auto ben = session(endpoint, tls, directory, "ben");

    QCoro::waitFor(anna->registerProfile(" Anna "));
    QVERIFY2(!anna->notice(), qPrintable(anna->notice().value_or("")));
    QVERIFY(anna->state());
    QCOMPARE(anna->state()->me.name, "Anna");
    const QString code = anna->state()->me.code;
    QVERIFY(QRegularExpression("\\A[0-9A-F]{12}\\z").match(code).hasMatch());
    QCoro::waitFor(ben->registerProfile("Ben"));
    QCOMPARE(ben->state()->me.name, "Ben");

    QCoro::waitFor(ben->invite(" " + displayForm(code) + " "));
    QCOMPARE(ben->notice().value_or(""), QString("Freundesanfrage verschickt."));
    QCoro::waitFor(anna->refresh());
    QCOMPARE(anna->state()->requests.size(), 1);
    const FriendPerson request = anna->state()->requests.first();
    QCOMPARE(request.name, "Ben");

    QCoro::waitFor(anna->respond(request.id, true));
    QVERIFY(!anna->notice());
    QVERIFY(anna->state()->requests.isEmpty());
    QCOMPARE(anna->state()->friends.size(), 1);
    QCOMPARE(anna->state()->friends.first().name, "Ben");
    QCoro::waitFor(ben->refresh());
    QCOMPARE(ben->state()->friends.size(), 1);
    const FriendPerson annaForBen = ben->state()->friends.first();
    QCOMPARE(annaForBen.name, "Anna");

    QVERIFY(QCoro::waitFor(ben->send(soup(), annaForBen, "D-1")));
    QCOMPARE(ben->notice().value_or(""), QString("Rezept an Anna verschickt."));
    QVERIFY(QCoro::waitFor(ben->send(soup(), annaForBen, "D-1")));
    QCoro::waitFor(anna->refresh());
    QCOMPARE(anna->state()->inbox.size(), 1);
    const FriendRecipe item = anna->state()->inbox.first();
    QCOMPARE(item.sender, "Ben");
    QCOMPARE(item.name, "Linsensuppe");

    const QString diaryFile = directory + "/anna/Kostkladde/Diary.json";
    {
        Diary diary(diaryFile);
        QVERIFY(QCoro::waitFor(anna->save(item, diary)));
        QCOMPARE(anna->notice().value_or(""),
                 QString("Rezept in deiner Sammlung gespeichert."));
        QVERIFY(anna->state()->inbox.isEmpty());
    }
    // In the diary file, as it is read again.
    const Diary::Loaded reread = Diary::load(diaryFile);
    QVERIFY(!reread.unreadable);
    QVERIFY(reread.stamp);
    const auto& recipes = reread.data.recipes;
    const auto saved = std::find_if(recipes.cbegin(), recipes.cend(),
                                    [&](const Recipe& r) { return r.id == "shared-" + item.id; });
    QVERIFY(saved != recipes.cend());
    Recipe expected = soup();
    expected.id = saved->id;
    QCOMPARE(*saved, expected);

    // The service's refusals reach the user as its sentences.
    QCoro::waitFor(anna->invite("KK-0000-0000-0000"));
    QCOMPARE(anna->notice().value_or(""), QString("Dieser Freundescode ist unbekannt."));
    QCoro::waitFor(anna->invite(displayForm(code)));
    QCOMPARE(anna->notice().value_or(""), QString("Das ist dein eigener Freundescode."));
    QVERIFY(anna->state()); // kept: no 401
}

} // namespace TwoPhones
