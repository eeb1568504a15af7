#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Keyboard use of one window, for every screen at once: Return and Enter press the focused
// button as Space does, Tab and Shift+Tab leave a multi-line text field instead of typing a tab,
// and the item that takes the focus by keyboard is scrolled into view in every Flickable around
// it. It also says whether the user works with the keyboard (a key pressed since the last
// pointer press) and which control then shows the focus ring. One per QML engine (the app has
// one window); the shell hands it its window.
class KeyboardNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool keyboardActive READ keyboardActive NOTIFY keyboardActiveChanged)
    // The control that has the focus while the keyboard is in use and that is reached by Tab
    // (text fields show their own caret and are left out); null otherwise.
    Q_PROPERTY(QQuickItem* ringItem READ ringItem NOTIFY ringItemChanged)

public:
    explicit KeyboardNavigation(QObject* parent = nullptr);
    ~KeyboardNavigation() override;

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    bool keyboardActive() const { return m_keyboardActive; }
    QQuickItem* ringItem() const { return m_ringItem; }

    // Whether `item` is a text field (single- or multi-line) and no other text field follows
    // it in the Tab order inside `scope`: Enter there confirms a sheet.
    Q_INVOKABLE static bool isLastField(QQuickItem* item, QQuickItem* scope);
    // Scrolls each Flickable around `item`, innermost first, by as little as shows the item
    // whole with a small margin (its top when it is taller than the view).
    Q_INVOKABLE static void reveal(QQuickItem* item);
    // Whether `item` is a button of Qt Quick Controls (push, tool, tab, item delegate, switch).
    static bool isButton(const QQuickItem* item);
    static bool isTextField(const QQuickItem* item);

Q_SIGNALS:
    void windowChanged();
    void keyboardActiveChanged();
    void ringItemChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged();
    void setKeyboardActive(bool active);
    void updateRing();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_ringItem;
    QMetaObject::Connection m_focusConnection;
    bool m_keyboardActive = false;
};
