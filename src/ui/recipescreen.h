#pragma once

#include "diary.h"
#include "recipe.h"
#include "recipeingredientmodel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The logic of the recipe detail: the first recipe of the store with the given id, its texts
// (energy and nutrients per portion, preparation time, portions, ingredients, instructions),
// the flags of the sheets and dialogs it opens, deleting it and writing it as a recipe file.
// Everything is read afresh whenever the store changes; when the recipe is gone, `exists` is
// false and every text is empty.
class RecipeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Diary* diary READ diary WRITE setDiary NOTIFY diaryChanged)
    Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY recipeIdChanged)
    // The day a planned meal starts on.
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)

    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString kcalText READ kcalText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString servingsText READ servingsText NOTIFY changed)
    Q_PROPERTY(bool isExample READ isExample NOTIFY changed)
    // Grams per portion by nutrient (for NutritionRows); empty without nutrient values.
    Q_PROPERTY(QVariantMap nutrientValues READ nutrientValues NOTIFY changed)
    Q_PROPERTY(bool hasNutrients READ hasNutrients NOTIFY changed)
    Q_PROPERTY(RecipeIngredientModel* ingredients READ ingredients CONSTANT)
    Q_PROPERTY(QString steps READ steps NOTIFY changed)
    Q_PROPERTY(bool hasSteps READ hasSteps NOTIFY changed)
    // Whether the app has a friends service to send recipes through; the app's address for it
    // until the friends client is handed to the screens.
    Q_PROPERTY(bool friendsConfigured READ friendsConfigured WRITE setFriendsConfigured NOTIFY
                   friendsConfiguredChanged)

    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY flagsChanged)
    Q_PROPERTY(bool planning READ planning WRITE setPlanning NOTIFY flagsChanged)
    Q_PROPERTY(bool removing READ removing WRITE setRemoving NOTIFY flagsChanged)
    Q_PROPERTY(bool sending READ sending WRITE setSending NOTIFY flagsChanged)

public:
    explicit RecipeScreen(QObject* parent = nullptr);

    Diary* diary() const { return m_diary; }
    void setDiary(Diary* diary);
    QString recipeId() const { return m_recipeId; }
    void setRecipeId(const QString& id);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);

    // The shown recipe: the first with the id.
    const std::optional<Recipe>& recipe() const { return m_recipe; }
    bool exists() const { return m_recipe.has_value(); }
    QString title() const;
    QString kcalText() const;
    QString timeText() const;
    QString servingsText() const;
    bool isExample() const;
    QVariantMap nutrientValues() const;
    bool hasNutrients() const;
    RecipeIngredientModel* ingredients() const { return m_ingredients; }
    QString steps() const;
    bool hasSteps() const;
    bool friendsConfigured() const { return m_friendsConfigured; }
    void setFriendsConfigured(bool on);

    bool editing() const { return m_editing; }
    void setEditing(bool on);
    bool planning() const { return m_planning; }
    void setPlanning(bool on);
    bool removing() const { return m_removing; }
    void setRemoving(bool on);
    bool sending() const { return m_sending; }
    void setSending(bool on);

    // "250 g", "0,5 ml", "3 g/ml": the amount with at most two decimals and the unit.
    static QString amountText(const Ingredient& ingredient);

    // Deletes every recipe with the id; planned meals stay as they are. On success the screen
    // closes; on failure the store's error says why.
    Q_INVOKABLE bool remove();
    // Where the save dialog proposes the recipe file: "Kostkladde-Rezept.json" in the user's
    // documents folder, or the home folder when there is none.
    Q_INVOKABLE static QUrl proposedShareFile();
    // Writes the recipe as a recipe file to `file`, whole and durably; the store's error says
    // why when that fails.
    Q_INVOKABLE bool shareTo(const QUrl& file);

Q_SIGNALS:
    // The recipe file was written: "Rezeptdatei gespeichert." to show over the screen.
    void confirmed(const QString& text);
    void diaryChanged();
    void recipeIdChanged();
    void dateChanged();
    void changed();
    void friendsConfiguredChanged();
    void flagsChanged();
    // The recipe was deleted: the detail closes.
    void closed();

private:
    void refresh();

    QPointer<Diary> m_diary;
    QString m_recipeId;
    QDateTime m_date;
    std::optional<Recipe> m_recipe;
    std::optional<NutrientMap> m_nutrition; // per portion
    RecipeIngredientModel* m_ingredients;
    bool m_friendsConfigured;
    bool m_editing = false;
    bool m_planning = false;
    bool m_removing = false;
    bool m_sending = false;
};
