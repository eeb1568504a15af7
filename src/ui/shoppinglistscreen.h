#pragma once

#include "diary.h"
#include "shoppinglist.h"
#include "shoppinglistmodel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The logic of the shopping-list sheet: the list of the planned meals in a range of days,
// with the range and the ticks kept in the diary's shopping list. Until the user changes the
// range or ticks a line, the week from the day the sheet was opened on is shown and nothing
// is written. Everything is derived afresh from the store after every change.
class ShoppingListScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    // The day shown on the day screen when the sheet opened.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)

    // The range as the pickers show it: the first day (at its start) and the last day.
    Q_PROPERTY(QDateTime fromDate READ fromDate NOTIFY changed)
    Q_PROPERTY(QDateTime toDate READ toDate NOTIFY changed)
    Q_PROPERTY(ShoppingListModel* items READ items CONSTANT)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY changed)
    // "2 von 5 abgehakt"; "" without items.
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString rangeFooter READ rangeFooter CONSTANT)
    // The item section's footer: the note on incomplete entries and the one on "g/ml", each a
    // line; "" when neither applies.
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)

public:
    explicit ShoppingListScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);

    // The stored selection, or the week from `date` with nothing ticked.
    const ShoppingSelection& selection() const { return m_selection; }
    const ShoppingList& list() const { return m_list; }
    QDateTime fromDate() const;
    QDateTime toDate() const;
    ShoppingListModel* items() const { return m_items; }
    bool hasItems() const { return !m_list.items.isEmpty(); }
    int checkedCount() const { return m_checkedCount; }
    QString headerText() const;
    static QString emptyText();
    static QString rangeFooter();
    // "Bei einem geplanten Eintrag …" / "Bei N geplanten Einträgen …"; "" when none.
    QString incompleteText() const;
    // "g/ml steht für …" when a line has no unit; "".
    QString unitText() const;
    QString footerText() const;

    // Stores the range start…end (day keys) with no ticks; an end before the start becomes the
    // start, and the same range as now changes nothing.
    void changePeriod(const DayKey& start, const DayKey& end);
    // The pickers: a new first day (keeping the last) or a new last day (keeping the first).
    Q_INVOKABLE void pickFrom(const QDateTime& day);
    Q_INVOKABLE void pickTo(const QDateTime& day);
    // Ticks the line with this id at its current amount, or removes its tick.
    Q_INVOKABLE void toggle(const QString& itemId);

Q_SIGNALS:
    void diaryChanged();
    void dateChanged();
    void changed();

private:
    void refresh();
    void store(const ShoppingSelection& selection);

    QPointer<Diary> m_diary;
    QDateTime m_date;
    ShoppingSelection m_selection;
    ShoppingList m_list;
    int m_checkedCount = 0;
    ShoppingListModel* m_items;
};
