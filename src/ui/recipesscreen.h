#pragma once

#include "diary.h"
#include "recipelistmodel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The logic of the recipe list: the store's recipes in stored order, filtered by a search in
// their names, the flags of the editor, the file picker and the import notice, and the import
// of a recipe file. The rows' texts are made once per change of the store; typing in the
// search only compares names, so it stays quick with the largest number of recipes.
class RecipesScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    // The day selected in the app shell, handed on to the recipe detail for planning.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool creating READ creating WRITE setCreating NOTIFY flagsChanged)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY flagsChanged)
    Q_PROPERTY(bool imported READ imported WRITE setImported NOTIFY flagsChanged)
    Q_PROPERTY(RecipeListModel* recipes READ recipes CONSTANT)
    // The line shown instead of an empty list; "" while there are rows.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)

public:
    explicit RecipesScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    bool creating() const { return m_creating; }
    void setCreating(bool on);
    bool importing() const { return m_importing; }
    void setImporting(bool on);
    bool imported() const { return m_imported; }
    void setImported(bool on);
    RecipeListModel* recipes() const { return m_recipes; }
    QString emptyText() const;

    // The form in which names and the search are compared: composed (NFC), case-folded, and
    // "ß" written "ss", so that "äpfel" finds "Äpfel" and "STRASSE" finds "Straße". Accents
    // still count: "Apfel" does not find "Äpfel".
    static QString searchKey(QStringView text);

    // Adds the recipe of the picked file at the end of the recipes. A file that cannot be read
    // or is no valid recipe, and a store that refuses the change, leave the recipes as they
    // are; the store's error says why. On success the search is cleared and the notice shown.
    Q_INVOKABLE bool importFile(const QUrl& file);

Q_SIGNALS:
    void diaryChanged();
    void dateChanged();
    void searchChanged();
    void flagsChanged();
    void emptyTextChanged();

private:
    // A recipe as the list needs it: its row and its name in the search form.
    struct Listed {
        RecipeRow row;
        QString key;
    };
    // Remakes the rows of every recipe from the store, then filters.
    void reload();
    // Shows the rows whose name contains the search.
    void filter();

    QPointer<Diary> m_diary;
    QDateTime m_date;
    QString m_search;
    bool m_creating = false;
    bool m_importing = false;
    bool m_imported = false;
    QList<Recipe> m_source; // the store's recipes as last listed
    QList<Listed> m_listed;
    RecipeListModel* m_recipes;
    QString m_emptyText;
};
