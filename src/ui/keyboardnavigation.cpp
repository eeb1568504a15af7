#include "keyboardnavigation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace {

// Room left between a revealed item and the edge of its view, in pixels.
constexpr qreal revealMargin = 8;

bool isReturn(const QKeyEvent& key) {
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

bool isTab(const QKeyEvent& key) {
    // Ctrl+Tab is left to the field.
    if (key.modifiers() & Qt::ControlModifier)
        return false;
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

bool isMultiLine(const QQuickItem* item) {
    return item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool();
}

// The child positions from the window's root item down to `item`: their order is the order
// of the items in the tree, which the Tab order follows.
QList<int> treePlace(const QQuickItem* item) {
    QList<int> place;
    for (; item && item->parentItem(); item = item->parentItem())
        place.prepend(int(item->parentItem()->childItems().indexOf(item)));
    return place;
}

// Presses `button` as the Space key does: down, then up, which clicks it (and toggles a switch).
void pressLikeSpace(QQuickItem* button) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &up);
}

} // namespace

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent) {}

KeyboardNavigation::~KeyboardNavigation() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void KeyboardNavigation::setWindow(QQuickWindow* window) {
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_focusConnection);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this,
                                    &KeyboardNavigation::focusChanged);
    }
    updateRing();
    Q_EMIT windowChanged();
}

bool KeyboardNavigation::isButton(const QQuickItem* item) {
    return item && item->inherits("QQuickAbstractButton");
}

bool KeyboardNavigation::isTextField(const QQuickItem* item) {
    return item && (item->inherits("QQuickTextInput") || isMultiLine(item));
}

bool KeyboardNavigation::isLastField(QQuickItem* item, QQuickItem* scope) {
    if (!isTextField(item) || !scope || !scope->isAncestorOf(item))
        return false;
    // The Tab order follows the item tree and is a ring (a popup's ring stays inside it): the
    // fields after `item` come before the ring leaves `scope` or starts again at its top.
    const QList<int> place = treePlace(item);
    QQuickItem* next = item->nextItemInFocusChain(true);
    for (int step = 0; next && next != item && step < 100000; ++step) {
        if (!scope->isAncestorOf(next) || treePlace(next) < place)
            return true;
        if (isTextField(next) && next->isEnabled())
            return false;
        next = next->nextItemInFocusChain(true);
    }
    return true;
}

void KeyboardNavigation::reveal(QQuickItem* item) {
    if (!item)
        return;
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const QRectF box = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        const qreal height = view->height();
        qreal shift = 0;
        if (box.top() < revealMargin || box.height() + 2 * revealMargin > height)
            shift = box.top() - revealMargin;
        else if (box.bottom() > height - revealMargin)
            shift = box.bottom() - (height - revealMargin);
        if (shift == 0)
            continue;
        const qreal origin = view->property("originY").toReal();
        const qreal contentHeight = view->property("contentHeight").toReal();
        const qreal lowest = origin;
        const qreal highest = std::max(lowest, origin + contentHeight - height);
        const qreal contentY = view->property("contentY").toReal();
        view->setProperty("contentY", std::clamp(contentY + shift, lowest, highest));
    }
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setKeyboardActive(false);
        break;
    case QEvent::KeyPress: {
        setKeyboardActive(true);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        QQuickItem* focused = m_window->activeFocusItem();
        if (!focused)
            break;
        if (isReturn(key) && isButton(focused)) {
            if (!key.isAutoRepeat() && focused->isEnabled())
                pressLikeSpace(focused);
            return true;
        }
        if (isTab(key) && isMultiLine(focused)) {
            const bool forward = key.key() == Qt::Key_Tab;
            QQuickItem* next = focused->nextItemInFocusChain(forward);
            if (next && next != focused)
                next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // The press already clicked the button.
        if (isReturn(key) && isButton(m_window->activeFocusItem()))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardNavigation::focusChanged() {
    // A control pressed with the pointer is where the pointer is: scrolling it then would move
    // it away under the press.
    if (m_keyboardActive)
        reveal(m_window ? m_window->activeFocusItem() : nullptr);
    updateRing();
}

void KeyboardNavigation::setKeyboardActive(bool active) {
    if (active == m_keyboardActive)
        return;
    m_keyboardActive = active;
    updateRing();
    Q_EMIT keyboardActiveChanged();
}

void KeyboardNavigation::updateRing() {
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    QQuickItem* ring =
        m_keyboardActive && focused && focused->activeFocusOnTab() && !isTextField(focused)
            ? focused
            : nullptr;
    if (ring == m_ringItem)
        return;
    m_ringItem = ring;
    Q_EMIT ringItemChanged();
}
