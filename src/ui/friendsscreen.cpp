/*
 * Mirrors a FriendsSession into list models, texts and flags for QML, and passes the user's
 * actions on to it. Results do not come back as return values: the session's signals arrive here,
 * refill the models and are re-emitted as the screen's own. Session and diary are held by QPointer
 * and may be absent or vanish, so the actions that use them check first and otherwise do nothing.
 */
#include "friendsscreen.h"

#include "follow.h"

#include <QClipboard>
#include <QGuiApplication>

FriendsScreen::FriendsScreen(QObject* parent) : QObject(parent) {}

void FriendsScreen::setSession(FriendsSession* session) {
    if (!retarget(m_session, session, this))
        return;
    if (m_session) {
        connect(m_session, &FriendsSession::stateChanged, this,
                &FriendsScreen::sessionStateChanged);
        connect(m_session, &FriendsSession::busyChanged, this, &FriendsScreen::sessionBusyChanged);
        connect(m_session, &FriendsSession::noticeChanged, this, &FriendsScreen::noticeChanged);
    }
    Q_EMIT sessionChanged();
    // The new session's signals report only later changes, so its current values are taken over by
    // hand. With a null session the same calls empty the lists and reset the flags.
    sessionStateChanged();
    sessionBusyChanged();
    Q_EMIT noticeChanged();
}

void FriendsScreen::setDiary(Diary* diary) {
    if (m_diary == diary)
        return;
    // No connections to move here: the diary is only handed on by save().
    m_diary = diary;
    Q_EMIT diaryChanged();
}

void FriendsScreen::sessionStateChanged() {
    // Stands in when there is no session, so that this case empties the lists just as a session
    // without a state does.
    const std::optional<FriendsSnapshot> none;
    const std::optional<FriendsSnapshot>& state = m_session ? m_session->state() : none;
    m_requests.setPeople(state ? state->requests : QList<FriendPerson>());
    m_friends.setPeople(state ? state->friends : QList<FriendPerson>());
    m_inbox.setInbox(state ? state->inbox : QList<FriendRecipe>());
    // Emitted last, so that whoever reacts to it finds the lists already matching the new state.
    Q_EMIT stateChanged();
}

void FriendsScreen::sessionBusyChanged() {
    Q_EMIT busyChanged();
    // Both flags are computed from busy() and have no signal of their own in the session.
    Q_EMIT canRegisterChanged();
    Q_EMIT canInviteChanged();
}

void FriendsScreen::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    Q_EMIT canRegisterChanged();
}

void FriendsScreen::setCode(const QString& code) {
    if (m_code == code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
    Q_EMIT canInviteChanged();
}

void FriendsScreen::setScanning(bool on) {
    if (m_scanning == on)
        return;
    m_scanning = on;
    Q_EMIT scanningChanged();
}

bool FriendsScreen::hasText(const QString& text) {
    // QString::trimmed() removes white space and line breaks alike.
    return !text.trimmed().isEmpty();
}

bool FriendsScreen::canRegister() const {
    return hasText(m_name) && !busy();
}

bool FriendsScreen::canInvite() const {
    return hasText(m_code) && !busy();
}

QString FriendsScreen::displayForm(const QString& code) {
    QString text = QStringLiteral("KK");
    // Expects the bare code without "KK" or dashes. "ABCD1234EF" gives the groups at 0, 4 and 8,
    // thus "KK-ABCD-1234-EF"; mid() stops at the end of the text.
    for (qsizetype at = 0; at < code.size(); at += 4)
        text += QLatin1Char('-') + code.mid(at, 4);
    // The loop adds no dash for an empty code, so that case is spelled out.
    return code.isEmpty() ? QStringLiteral("KK-") : text;
}

QString FriendsScreen::qrTextFor(const QString& code) {
    return QStringLiteral("kostkladde:friend:") + displayForm(code);
}

// Without a state there is no own code, so nothing to show or to encode.
QString FriendsScreen::displayCode() const {
    return hasState() ? displayForm(m_session->state()->me.code) : QString();
}

QString FriendsScreen::qrText() const {
    return hasState() ? qrTextFor(m_session->state()->me.code) : QString();
}

QString FriendsScreen::notice() const {
    // No notice and an empty notice both read as "" here; hasNotice() tells them apart.
    return m_session ? m_session->notice().value_or(QString()) : QString();
}

bool FriendsScreen::hasNotice() const {
    return m_session && m_session->notice().has_value();
}

QString FriendsScreen::notConfiguredText() {
    return QStringLiteral("Der Freunde-Dienst wird eingerichtet.");
}

QString FriendsScreen::notConfiguredHint() {
    return QStringLiteral("Welchen Freunde-Dienst die App nutzt, legt ihre Installation fest; "
                          "in dieser ist keiner eingetragen.");
}

QString FriendsScreen::noRequestsText() {
    return QStringLiteral("Keine offenen Anfragen.");
}

QString FriendsScreen::noFriendsText() {
    return QStringLiteral("Noch keine bestätigten Freunde.");
}

QString FriendsScreen::emptyInboxText() {
    return QStringLiteral("Noch keine Rezepte empfangen.");
}

// The operations below start the session's coroutine and return while it runs on by itself;
// it frees itself when it ends. A second start while one runs is dropped by the session.

void FriendsScreen::refresh() {
    if (configured())
        runRefresh(m_session);
}

QCoro::Task<> FriendsScreen::runRefresh(QPointer<FriendsSession> session) {
    const QPointer<FriendsScreen> self(this);
    // Counted rather than flagged, so that overlapping calls signal only at the edges: the count
    // going 1, 2, 1, 0 emits at the first 1 and at the 0.
    if (++m_refreshes == 1)
        Q_EMIT refreshingChanged();
    // Named before it is awaited: GCC 12 destroys a task built inside a co_await twice.
    QCoro::Task<> loading = session->refresh();
    co_await loading;
    // The screen may have gone away meanwhile; the session may have too, which ends the
    // refresh as cancelled.
    if (!self)
        co_return;
    if (--m_refreshes == 0)
        Q_EMIT refreshingChanged();
}

void FriendsScreen::registerProfile() {
    // The text is checked again because QML can call this whatever canRegister says; busy() is
    // left to the session, which drops a second start.
    if (m_session && hasText(m_name))
        m_session->registerProfile(m_name);
}

void FriendsScreen::invite() {
    if (m_session && hasText(m_code))
        m_session->invite(m_code);
}

void FriendsScreen::respond(const QString& id, bool accept) {
    if (m_session)
        m_session->respond(id, accept);
}

void FriendsScreen::save(const QString& inboxId) {
    if (!m_diary || !hasState())
        return;
    // The id is looked up in the current state, so one that is no longer in the inbox does
    // nothing. hasState() above also vouches for a non-null session.
    for (const FriendRecipe& item : m_session->state()->inbox) {
        if (item.id == inboxId) {
            m_session->save(item, *m_diary);
            return;
        }
    }
}

void FriendsScreen::takeScanned(const QString& text) {
    // Scanning the code already in the field emits no codeChanged, but the scanner sheet still
    // closes.
    setCode(text);
    setScanning(false);
}

void FriendsScreen::shareCode() {
    if (!hasState())
        return;
    QGuiApplication::clipboard()->setText(displayCode());
    // The clipboard is written on every call, but the text is constant, so sharing again before
    // clearCopied() emits nothing.
    if (m_copiedText.isEmpty()) {
        m_copiedText = QStringLiteral("Code kopiert.");
        Q_EMIT copiedTextChanged();
    }
}

void FriendsScreen::clearCopied() {
    if (m_copiedText.isEmpty())
        return;
    m_copiedText.clear();
    Q_EMIT copiedTextChanged();
}
