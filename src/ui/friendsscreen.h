#pragma once

#include "diary.h"
#include "friendlistmodel.h"
#include "friendssession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The logic of the friends tab: the profile setup, the user's own friend code, friend
// requests by typed or scanned code, the answers to requests, the confirmed friends and the
// recipe inbox. It shows what the shared FriendsSession publishes and starts its operations;
// every operation returns at once and runs on by itself (the session's `busy` keeps to one at
// a time). Input fields keep their text after an operation.
class FriendsScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FriendsSession* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)

    // "Anzeigename", "Freundescode eingeben" and whether the scanner sheet is shown.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool scanning READ scanning WRITE setScanning NOTIFY scanningChanged)

    // Which of the three contents shows: not configured, the setup, or the five sections.
    Q_PROPERTY(bool configured READ configured NOTIFY sessionChanged)
    Q_PROPERTY(bool hasState READ hasState NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // A refresh started by refresh() runs (the pull-to-refresh indicator).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool canRegister READ canRegister NOTIFY canRegisterChanged)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY canInviteChanged)

    // The own code as "KK-ABCD-1234-EF56" and as the text of its QR code.
    Q_PROPERTY(QString displayCode READ displayCode NOTIFY stateChanged)
    Q_PROPERTY(QString qrText READ qrText NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)

    Q_PROPERTY(FriendListModel* requests READ requests CONSTANT)
    Q_PROPERTY(FriendListModel* friends READ friends CONSTANT)
    Q_PROPERTY(FriendListModel* inbox READ inbox CONSTANT)

    // "Code kopiert." after shareCode(), until clearCopied().
    Q_PROPERTY(QString copiedText READ copiedText NOTIFY copiedTextChanged)

    // The fixed texts of the screen.
    Q_PROPERTY(QString notConfiguredText READ notConfiguredText CONSTANT)
    // How a service is chosen, under notConfiguredText.
    Q_PROPERTY(QString notConfiguredHint READ notConfiguredHint CONSTANT)
    Q_PROPERTY(QString noRequestsText READ noRequestsText CONSTANT)
    Q_PROPERTY(QString noFriendsText READ noFriendsText CONSTANT)
    Q_PROPERTY(QString emptyInboxText READ emptyInboxText CONSTANT)

public:
    explicit FriendsScreen(QObject* parent = nullptr);

    FriendsSession* session() const { return m_session; }
    void setSession(FriendsSession* session);
    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString code() const { return m_code; }
    void setCode(const QString& code);
    bool scanning() const { return m_scanning; }
    void setScanning(bool on);

    bool configured() const { return m_session && m_session->isConfigured(); }
    bool hasState() const { return m_session && m_session->state().has_value(); }
    bool busy() const { return m_session && m_session->busy(); }
    bool refreshing() const { return m_refreshes > 0; }
    bool canRegister() const;
    bool canInvite() const;

    QString displayCode() const;
    QString qrText() const;
    QString notice() const;
    bool hasNotice() const;

    FriendListModel* requests() { return &m_requests; }
    FriendListModel* friends() { return &m_friends; }
    FriendListModel* inbox() { return &m_inbox; }

    QString copiedText() const { return m_copiedText; }

    static QString notConfiguredText();
    static QString notConfiguredHint();
    static QString noRequestsText();
    static QString noFriendsText();
    static QString emptyInboxText();

    // "KK-" and the code in groups of four joined by "-", the last one maybe shorter.
    static QString displayForm(const QString& code);
    // "kostkladde:friend:" and the display form.
    static QString qrTextFor(const QString& code);
    // Whether `text` holds more than white space and line breaks.
    static bool hasText(const QString& text);

    // Loads the state (when configured); `refreshing` while it runs.
    Q_INVOKABLE void refresh();
    // "Profil anlegen": the name exactly as typed.
    Q_INVOKABLE void registerProfile();
    // "Anfrage senden": the code exactly as typed or scanned.
    Q_INVOKABLE void invite();
    // "Annehmen" / "Ablehnen" of the request `id`.
    Q_INVOKABLE void respond(const QString& id, bool accept);
    // "In meine Rezepte übernehmen" of the inbox recipe `inboxId`, into the diary.
    Q_INVOKABLE void save(const QString& inboxId);
    // The scanner delivered `text`: it becomes the code; nothing is sent yet.
    Q_INVOKABLE void takeScanned(const QString& text);
    // "Code teilen": the display form onto the clipboard, and copiedText set.
    Q_INVOKABLE void shareCode();
    Q_INVOKABLE void clearCopied();

Q_SIGNALS:
    void sessionChanged();
    void diaryChanged();
    void nameChanged();
    void codeChanged();
    void scanningChanged();
    void stateChanged();
    void busyChanged();
    void refreshingChanged();
    void canRegisterChanged();
    void canInviteChanged();
    void noticeChanged();
    void copiedTextChanged();

private:
    void sessionStateChanged();
    void sessionBusyChanged();
    QCoro::Task<> runRefresh(QPointer<FriendsSession> session);

    QPointer<FriendsSession> m_session;
    QPointer<Diary> m_diary;
    QString m_name;
    QString m_code;
    bool m_scanning = false;
    int m_refreshes = 0; // refreshes started here that still run
    QString m_copiedText;
    FriendListModel m_requests;
    FriendListModel m_friends;
    FriendListModel m_inbox;
};
