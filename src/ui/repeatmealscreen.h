#pragma once

#include "diary.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the repeat sheet works on, taken from the day screen when the sheet opens: the day
// that receives the copy, the previous day (for the heading) and that day's entries of every
// meal in stored order.
struct RepeatInput {
    Q_GADGET
    QML_VALUE_TYPE(repeatInput)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(QDateTime source MEMBER source)
    Q_PROPERTY(int count READ count)

public:
    DayKey date;
    QDateTime source;
    QList<MealEntry> entries;

    int count() const { return int(entries.size()); }
    bool operator==(const RepeatInput&) const = default;
};

// The logic of the repeat sheet: one entry of the previous day copied to the shown day with
// a new amount (in the unit of the entry's quantity, or in percent of the entry when it has
// none) and a new eaten state. The preview is the repetition exactly as it would be saved.
class RepeatMealScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    // Setting the input starts the sheet afresh: the first entry chosen with its amount.
    Q_PROPERTY(RepeatInput input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QString date READ date NOTIFY inputChanged)
    Q_PROPERTY(QDateTime source READ source NOTIFY inputChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY inputChanged)
    // The previous day as the heading, for example "3. Jan. 2025".
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY inputChanged)
    // The picker "Mahlzeit": "meal title · name" per entry, in stored order.
    Q_PROPERTY(QStringList entryTitles READ entryTitles NOTIFY inputChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

    Q_PROPERTY(QString entryId READ entryId WRITE setEntryId NOTIFY stateChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY stateChanged)
    Q_PROPERTY(bool eaten READ eaten WRITE setEaten NOTIFY stateChanged)

    // The position of the chosen entry in the picker, -1 when there is none.
    Q_PROPERTY(int entryIndex READ entryIndex NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY stateChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY stateChanged)
    Q_PROPERTY(bool percentMode READ percentMode NOTIFY stateChanged)
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY stateChanged)
    Q_PROPERTY(QString amountFooter READ amountFooter NOTIFY stateChanged)

    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString kcalText READ kcalText NOTIFY previewChanged)
    // Grams by nutrient of the preview (for NutritionRows); empty without nutrients.
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY previewChanged)
    // "Gib eine gültige Menge ein." in place of the preview; "" while there is one.
    Q_PROPERTY(QString hint READ hint NOTIFY previewChanged)

public:
    explicit RepeatMealScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    const RepeatInput& input() const { return m_input; }
    void setInput(const RepeatInput& input);
    DayKey date() const { return m_input.date; }
    QDateTime source() const { return m_input.source; }
    const QList<MealEntry>& entries() const { return m_input.entries; }
    bool hasEntries() const { return !m_input.entries.isEmpty(); }
    QString sourceText() const;
    QStringList entryTitles() const;
    static QString emptyText();

    QString entryId() const { return m_entryId; }
    // Choosing another entry replaces the amount with that entry's amount text.
    void setEntryId(const QString& id);
    Q_INVOKABLE void chooseEntry(int index);
    QString amount() const { return m_amount; }
    void setAmount(const QString& text);
    bool eaten() const { return m_eaten; }
    void setEaten(bool on);

    // The first entry with the chosen id, or null.
    const MealEntry* selected() const;
    int entryIndex() const;
    bool hasSelection() const { return selected() != nullptr; }
    QString detail() const;
    bool percentMode() const;
    QString amountLabel() const;
    QString amountFooter() const;

    const std::optional<MealEntry>& preview() const { return m_preview; }
    bool hasPreview() const { return m_preview.has_value(); }
    QString kcalText() const;
    QVariantMap nutrientValues() const;
    QString hint() const;

    // The amount an entry starts with: its quantity's amount, else the amount its detail text
    // gives, else 100 (percent); whole numbers in plain digits, others in the shortest form
    // that reads back as the same number, with a decimal comma ("250", "12,5").
    static QString amountText(const MealEntry& entry);
    // The day as the heading shows it ("3. Jan. 2025"); "" when invalid.
    static QString dayText(const QDateTime& day);

    // Appends the preview to the diary in one change; true and finished() when saved. Without
    // a preview, or when the store refuses, nothing changes (the store shows its error).
    Q_INVOKABLE bool takeOver();

Q_SIGNALS:
    void diaryChanged();
    void inputChanged();
    void stateChanged();
    void previewChanged();
    // The copy was saved: the sheet closes.
    void finished();

private:
    void recompute();

    QPointer<Diary> m_diary;
    RepeatInput m_input;
    QString m_entryId;
    QString m_amount = QStringLiteral("100");
    bool m_eaten = false;
    std::optional<MealEntry> m_preview;
};
