#pragma once

#include "diary.h"
#include "friendlistmodel.h"
#include "friendssession.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The logic of the sheet "Rezept an Freunde": one recipe sent to one confirmed friend. Each
// opening (start()) begins with an empty table of delivery ids, so that only a retry within
// one opening carries the id of the first attempt.
class SendRecipeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FriendsSession* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    // The recipe to send; it is copied from the diary by start().
    Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY recipeIdChanged)

    Q_PROPERTY(FriendListModel* friends READ friends CONSTANT)
    // A state is present and holds confirmed friends; otherwise emptyText shows.
    Q_PROPERTY(bool hasFriends READ hasFriends NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)

public:
    explicit SendRecipeScreen(QObject* parent = nullptr);

    FriendsSession* session() const { return m_session; }
    void setSession(FriendsSession* session);
    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    QString recipeId() const { return m_recipeId; }
    void setRecipeId(const QString& id);

    FriendListModel* friends() { return &m_friends; }
    bool hasFriends() const;
    static QString emptyText();
    bool busy() const { return m_session && m_session->busy(); }
    QString notice() const;
    bool hasNotice() const;

    // The delivery id of each friend sent to in this opening.
    const QHash<QString, QString>& deliveries() const { return m_deliveries; }
    // The recipe start() copied; nothing before, or when the diary has no such recipe.
    const std::optional<Recipe>& recipe() const { return m_recipe; }

    // The sheet opens: a new table of deliveries, the recipe copied, the state reloaded.
    Q_INVOKABLE void start();
    // A friend's row: sends the recipe to the friend `friendId`; sent() when delivered.
    Q_INVOKABLE void send(const QString& friendId);

Q_SIGNALS:
    void sessionChanged();
    void diaryChanged();
    void recipeIdChanged();
    void stateChanged();
    void busyChanged();
    void noticeChanged();
    // The recipe was delivered: the sheet closes.
    void sent();
    // The delivery's confirmation, "Rezept an Jana verschickt.", to show over the screen: the
    // sheet closes and the friends list clears the session's notice at its next refresh.
    void confirmed(const QString& text);

private:
    void sessionStateChanged();
    QCoro::Task<> sending(QPointer<FriendsSession> session, Recipe recipe, FriendPerson person,
                          QString id);

    QPointer<FriendsSession> m_session;
    QPointer<Diary> m_diary;
    QString m_recipeId;
    std::optional<Recipe> m_recipe;
    QHash<QString, QString> m_deliveries; // friend id -> delivery id
    FriendListModel m_friends;
};
