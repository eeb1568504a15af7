/*
 * Sends one recipe to a chosen friend and passes on the session's friends, busy state and notice.
 * The diary and the recipe id have to be set before start(), which copies the recipe; send() works
 * on that copy and does nothing without it. The sending runs as a coroutine that may outlast the
 * screen.
 */
#include "sendrecipescreen.h"

#include "follow.h"

#include <QUuid>

SendRecipeScreen::SendRecipeScreen(QObject* parent) : QObject(parent) {}

void SendRecipeScreen::setSession(FriendsSession* session) {
    if (!retarget(m_session, session, this))
        return;
    if (m_session) {
        connect(m_session, &FriendsSession::stateChanged, this,
                &SendRecipeScreen::sessionStateChanged);
        connect(m_session, &FriendsSession::busyChanged, this, &SendRecipeScreen::busyChanged);
        connect(m_session, &FriendsSession::noticeChanged, this, &SendRecipeScreen::noticeChanged);
    }
    Q_EMIT sessionChanged();
    // Another session can differ in all of these values, so each is announced once here; without a
    // session this also empties the friends list.
    sessionStateChanged();
    Q_EMIT busyChanged();
    Q_EMIT noticeChanged();
}

void SendRecipeScreen::setDiary(Diary* diary) {
    if (m_diary == diary)
        return;
    m_diary = diary;
    Q_EMIT diaryChanged();
}

void SendRecipeScreen::setRecipeId(const QString& id) {
    if (m_recipeId == id)
        return;
    m_recipeId = id;
    Q_EMIT recipeIdChanged();
}

void SendRecipeScreen::sessionStateChanged() {
    const bool present = m_session && m_session->state();
    m_friends.setPeople(present ? m_session->state()->friends : QList<FriendPerson>());
    Q_EMIT stateChanged();
}

bool SendRecipeScreen::hasFriends() const {
    return m_session && m_session->state() && !m_session->state()->friends.isEmpty();
}

QString SendRecipeScreen::emptyText() {
    return QStringLiteral("Füge zuerst im Bereich Freunde einen bestätigten Freund hinzu.");
}

QString SendRecipeScreen::notice() const {
    return m_session ? m_session->notice().value_or(QString()) : QString();
}

bool SendRecipeScreen::hasNotice() const {
    return m_session && m_session->notice().has_value();
}

void SendRecipeScreen::start() {
    m_deliveries.clear();
    // Dropped first, so that an id the diary does not know leaves no recipe of an earlier opening
    // for send().
    m_recipe.reset();
    if (m_diary)
        for (const Recipe& recipe : m_diary->data().recipes)
            if (recipe.id == m_recipeId) {
                m_recipe = recipe;
                break;
            }
    if (m_session)
        m_session->refresh();
}

void SendRecipeScreen::send(const QString& friendId) {
    if (!m_session || !m_session->state() || !m_recipe)
        return;
    for (const FriendPerson& person : m_session->state()->friends) {
        if (person.id != friendId)
            continue;
        // A retry to the same friend carries the id of the first attempt, so the service
        // delivers the recipe once.
        QString id = m_deliveries.value(friendId);
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        // Stored before the outcome is known: after a failure the next call for this friend finds
        // the same id.
        m_deliveries.insert(friendId, id);
        sending(m_session, *m_recipe, person, id);
        return;
    }
}

// The arguments are copies because the session's friends and m_recipe may change while the
// coroutine waits.
QCoro::Task<> SendRecipeScreen::sending(QPointer<FriendsSession> session, Recipe recipe,
                                        FriendPerson person, QString id) {
    const QPointer<SendRecipeScreen> self(this);
    // Named before it is awaited: GCC 12 destroys a task built inside a co_await twice.
    QCoro::Task<bool> delivering =
        session->send(std::move(recipe), std::move(person), std::move(id));
    const bool delivered = co_await delivering;
    // The screen may be gone after the wait, so it is reached only through self from here on.
    if (!self || !delivered)
        co_return;
    if (session && session->notice())
        Q_EMIT self->confirmed(*session->notice());
    Q_EMIT self->sent();
}
