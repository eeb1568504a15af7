#include "quickaccessibility.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Whether a child of the accessibility tree is drawn: a Quick item that is visible with all
// its ancestors. Other objects (the window) count as drawn.
bool drawn(QAccessibleInterface* child) {
    if (!child)
        return false;
    const auto* item = qobject_cast<const QQuickItem*>(child->object());
    return !item || item->isVisible();
}

// Qt's accessible item for a Quick item or window, with the two mends. Qt's item stays in Qt's
// cache under its own id and is looked up for every call; it is deleted with this one.
class QuickItemAccessible final : public QAccessibleInterface {
public:
    QuickItemAccessible(QObject* object, QAccessible::Id inner)
        : m_object(object), m_item(qobject_cast<QQuickItem*>(object)), m_inner(inner) {
        QQuickItem* item = m_item;
        if (!item)
            return;
        // A screen reader hears when a control becomes usable or unusable.
        QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
    ~QuickItemAccessible() override {
        if (QAccessible::accessibleInterface(m_inner))
            QAccessible::deleteAccessibleInterface(m_inner);
    }

    bool isValid() const override {
        const QAccessibleInterface* qt = inner();
        return m_object && qt && qt->isValid();
    }
    QObject* object() const override { return m_object; }
    QWindow* window() const override { return inner()->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return inner()->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return inner()->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* child = inner()->childAt(x, y);
        return drawn(child) ? child : nullptr;
    }
    QAccessibleInterface* parent() const override { return inner()->parent(); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> shown = children();
        return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QString text(QAccessible::Text t) const override { return inner()->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { inner()->setText(t, text); }
    QRect rect() const override { return inner()->rect(); }
    QAccessible::Role role() const override { return inner()->role(); }
    QAccessible::State state() const override {
        QAccessible::State state = inner()->state();
        if (m_item && !m_item->isEnabled())
            state.disabled = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return inner()->interface_cast(type);
    }

private:
    QAccessibleInterface* inner() const { return QAccessible::accessibleInterface(m_inner); }

    QList<QAccessibleInterface*> children() const {
        QList<QAccessibleInterface*> shown;
        QAccessibleInterface* qt = inner();
        const int count = qt->childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = qt->child(i);
            if (drawn(child))
                shown.append(child);
        }
        return shown;
    }

    QPointer<QObject> m_object;
    QPointer<QQuickItem> m_item;
    QAccessible::Id m_inner;
};

// Installed after Qt Quick's own factory, so it is asked first; it asks Qt for its item (while
// it steps aside) and wraps it.
QAccessibleInterface* quickItemFactory(const QString&, QObject* object) {
    static bool askingQt = false;
    if (askingQt || !(qobject_cast<QQuickItem*>(object) || qobject_cast<QQuickWindow*>(object)))
        return nullptr;
    askingQt = true;
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
    askingQt = false;
    if (!qt)
        return nullptr;
    return new QuickItemAccessible(object, QAccessible::uniqueId(qt));
}

} // namespace

void installQuickAccessibility() {
    QAccessible::installFactory(quickItemFactory);
}
