/*
 * Builds a complete Backup in memory from one fixed-seed generator that is handed by reference to
 * each helper that draws from it. Because they share that one sequence, adding, removing or
 * reordering a single draw changes everything generated after it. The stages depend on each other:
 * meal entries pick from the finished recipes, the profile takes its weight from the last
 * weighing, and the shopping list ticks lines of entries that already exist. Nutrient values start
 * in the food tables per 100 g or ml and are scaled on the way into recipes and meals.
 */
#include "largediary.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

// Also the number of different dish and variation pairs: a recipe with index 1000 would get the
// name of recipe 0 again.
constexpr int maxRecipes = 1000;
constexpr int maxEntries = 50000;
constexpr int maxMeasurements = 10000;
constexpr int ingredientsPerRecipe = 8;
// Counts both ends, so the last day is firstEntryDay plus 1643 days.
constexpr int entryDays = 1644; // 2021-01-01 to 2025-07-02
// Day offsets 1634 to 1643, which are 2025-06-23 to 2025-07-02.
constexpr int plannedDays = 10; // the last days hold planned, not yet eaten meals
const QDate firstEntryDay(2021, 1, 1);

// Pseudo-random numbers from a fixed seed. Only the engine's raw output is used (its sequence
// is fixed by the language), not the library's distributions, so every platform builds the
// same data.
class Random {
public:
    std::uint64_t next() { return m_engine(); }
    // 0 ≤ result < n.
    int below(int n) { return int(m_engine() % std::uint64_t(n)); }
    // 0 ≤ result < 1.
    double unit() { return double(m_engine() >> 11) * 0x1.0p-53; }
    // Uses up one draw whatever the outcome. Since unit() stays below 1, a probability of 1 always
    // succeeds and 0 never does.
    bool chance(double probability) { return unit() < probability; }
    // Each position is equally likely, so a value listed several times in an array is picked that
    // much more often. The result refers into `items`, which has to outlive it.
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[std::size_t(below(int(N)))];
    }

private:
    // A copy of a Random would repeat the same numbers, which is why the helpers take it by
    // reference.
    std::mt19937_64 m_engine{0x4B6F73746B6C6164ULL};
};

// A random version-4 UUID in upper-case 8-4-4-4-12 form, taken from the generator.
QString uuid(Random& random) {
    // Clears bits 12 to 15 and sets them to 4, the version digit that opens the third group. Two
    // separate statements also fix which draw becomes which half.
    const std::uint64_t high = (random.next() & ~0xF000ULL) | 0x4000ULL;
    // Sets the top two bits to binary 10, the variant mark, so the fourth group starts with 8, 9,
    // A or B.
    const std::uint64_t low = (random.next() & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    // The first three groups come from `high`, the last two from `low`: a high of
    // 0x1122334455664777 prints as 11223344-5566-4777.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  (unsigned long long)(low & 0xFFFFFFFFFFFFULL));
    return QString::fromLatin1(text);
}

double roundTo(double value, double step) {
    // Halves round away from zero: 187.5 in steps of 5 is 37.5 steps, becomes 38 and gives 190.
    // With a step of 0.1 the result can be off by a tiny binary fraction.
    return std::round(value / step) * step;
}

// Energy in kcal per 100 g or ml from the grams of protein, carbohydrates, fat and fiber.
double energy(double protein, double carbohydrates, double fat, double fiber) {
    // Weizenmehl gives 4*10 + 4*71 + 9*1 + 2*4 = 341. Sugars are left out because the
    // carbohydrates already include them.
    return std::round(4 * protein + 4 * carbohydrates + 9 * fat + 2 * fiber);
}

// A food with its values per 100 g or 100 ml and the amount usually used or eaten.
struct Food {
    // UTF-8 text, so it has to be converted with QString::fromUtf8 to keep the umlauts.
    const char* name;
    FoodUnit unit;
    double protein, carbohydrates, fat, sugars, fiber, salt;
    // In `unit`, not per 100: for an ingredient the amount in a whole recipe, for a product the
    // amount eaten at once.
    double usualAmount;

    // Derived rather than stored in the tables, so a food's energy cannot disagree with its
    // nutrients.
    double kcal() const { return energy(protein, carbohydrates, fat, fiber); }
    // A factor of 1 keeps the values per 100 g or ml; amount / 100 gives the content of that
    // amount.
    NutrientMap nutrition(double factor = 1) const {
        return {{Nutrient::protein, protein * factor},
                {Nutrient::carbohydrates, carbohydrates * factor},
                {Nutrient::fat, fat * factor},
                {Nutrient::sugars, sugars * factor},
                {Nutrient::fiber, fiber * factor},
                {Nutrient::salt, salt * factor}};
    }
};

constexpr FoodUnit g = FoodUnit::g;
constexpr FoodUnit ml = FoodUnit::ml;

// What recipes are made of.
constexpr std::array<Food, 62> ingredientFoods{{
    {"Weizenmehl", g, 10, 71, 1, 0.7, 4, 0, 250},
    {"Dinkelmehl", g, 12, 68, 1.8, 0.5, 4, 0, 250},
    {"Vollmilch 3,5 %", ml, 3.3, 4.8, 3.5, 4.8, 0, 0.13, 250},
    {"Butter", g, 0.7, 0.6, 82, 0.6, 0, 0.02, 30},
    {"Eier", g, 13, 0.7, 11, 0.7, 0, 0.35, 120},
    {"Zucker", g, 0, 100, 0, 100, 0, 0, 50},
    {"Kartoffeln", g, 2, 15, 0.1, 0.8, 2, 0.01, 600},
    {"Zwiebeln", g, 1.2, 5, 0.3, 4, 1.8, 0.01, 100},
    {"Knoblauch", g, 6, 28, 0.1, 1, 2, 0.04, 8},
    {"Möhren", g, 1, 5, 0.2, 4.7, 3, 0.15, 200},
    {"Lauch", g, 2, 3, 0.3, 2, 2.3, 0.05, 150},
    {"Tomaten", g, 1, 3, 0.2, 2.6, 1.2, 0.01, 300},
    {"Passierte Tomaten", g, 1.4, 5, 0.2, 4, 1, 0.3, 400},
    {"Paprika", g, 1, 6, 0.3, 4.2, 2, 0, 150},
    {"Zucchini", g, 1.2, 2, 0.4, 2, 1, 0.01, 250},
    {"Brokkoli", g, 3, 3, 0.4, 1.7, 3, 0.05, 300},
    {"Blattspinat", g, 2.9, 1.1, 0.4, 0.4, 2.2, 0.2, 200},
    {"Champignons", g, 3, 0.5, 0.3, 0.3, 2, 0.02, 250},
    {"Rote Bete", g, 1.6, 8, 0.2, 7, 2.5, 0.2, 250},
    {"Weißkohl", g, 1.3, 4, 0.2, 3.8, 3, 0.05, 400},
    {"Rote Linsen", g, 24, 48, 1.5, 2, 11, 0.02, 150},
    {"Kichererbsen", g, 7, 14, 2.6, 0.5, 6, 0.6, 240},
    {"Kidneybohnen", g, 8, 13, 0.5, 0.5, 7, 0.5, 250},
    {"Spaghetti", g, 12, 71, 1.5, 3.5, 3, 0.01, 400},
    {"Basmatireis", g, 8, 77, 0.8, 0.2, 1.3, 0, 250},
    {"Haferflocken", g, 13.5, 59, 7, 0.7, 10, 0.01, 80},
    {"Bulgur", g, 12, 64, 1.3, 0.4, 12, 0.02, 200},
    {"Hähnchenbrustfilet", g, 23, 0, 1.5, 0, 0, 0.15, 400},
    {"Rinderhackfleisch", g, 20, 0, 15, 0, 0, 0.2, 500},
    {"Lachsfilet", g, 20, 0, 13, 0, 0, 0.15, 300},
    {"Räuchertofu", g, 16, 2, 9, 0.5, 2, 1.2, 200},
    {"Speckwürfel", g, 15, 0.5, 35, 0.5, 0, 3.5, 100},
    {"Parmesan", g, 32, 0, 29, 0, 0, 1.6, 50},
    {"Gouda", g, 25, 0, 30, 0, 0, 1.8, 100},
    {"Feta", g, 17, 0.5, 21, 0.5, 0, 2.8, 200},
    {"Mozzarella", g, 18, 1, 18, 1, 0, 0.5, 125},
    {"Schlagsahne 30 %", ml, 2.4, 3.2, 30, 3.2, 0, 0.08, 200},
    {"Schmand", g, 2.6, 3.5, 24, 3.5, 0, 0.1, 200},
    {"Naturjoghurt 3,5 %", g, 3.8, 4.5, 3.5, 4.5, 0, 0.13, 150},
    {"Magerquark", g, 12, 4, 0.3, 4, 0, 0.1, 250},
    {"Olivenöl", ml, 0, 0, 92, 0, 0, 0, 30},
    {"Rapsöl", ml, 0, 0, 92, 0, 0, 0, 20},
    {"Gemüsebrühe", ml, 0.3, 0.6, 0.2, 0.3, 0, 0.9, 500},
    {"Kokosmilch", ml, 1.6, 3, 17, 2, 0, 0.05, 400},
    {"Honig", g, 0.4, 80, 0, 80, 0, 0.01, 20},
    {"Äpfel", g, 0.3, 11, 0.2, 10, 2.4, 0, 300},
    {"Bananen", g, 1.1, 20, 0.2, 17, 2, 0, 240},
    {"Zitronensaft", ml, 0.4, 2.4, 0.1, 2.4, 0, 0, 20},
    {"Walnusskerne", g, 15, 7, 65, 2.6, 6, 0, 50},
    {"Mandeln", g, 24, 6, 53, 4.4, 11, 0, 100},
    {"Sonnenblumenkerne", g, 21, 12, 51, 2.6, 8.6, 0.02, 30},
    {"Petersilie", g, 4.4, 7, 0.4, 1, 3.7, 0.06, 15},
    {"Schnittlauch", g, 3.6, 1.7, 0.7, 1.5, 2.5, 0.01, 10},
    {"Basilikum", g, 3, 1, 0.6, 0.3, 1.6, 0.01, 10},
    {"Senf", g, 6, 5, 4, 3, 2, 4.5, 15},
    {"Tomatenmark", g, 4.5, 15, 0.5, 13, 4, 0.3, 40},
    {"Sojasauce", ml, 8, 5, 0.1, 1, 0.8, 16, 20},
    {"Frische Hefe", g, 12, 2, 1.5, 0, 7, 0.1, 21},
    {"Salz", g, 0, 0, 0, 0, 0, 99, 5},
    {"Paprikapulver", g, 14, 19, 13, 10, 35, 0.2, 5},
    {"Kürbis", g, 1.7, 12, 0.6, 5, 2.5, 0, 800},
    {"Süßkartoffeln", g, 1.6, 20, 0.1, 4.2, 3, 0.14, 500},
}};

// Packaged products eaten as they are.
constexpr std::array<Food, 40> products{{
    {"Sonnenblumenbrot", g, 8.5, 38, 5.5, 2.5, 8, 1.1, 100},
    {"Haferflocken kernig", g, 13.5, 59, 7, 0.7, 10, 0.01, 60},
    {"Naturjoghurt 1,5 %", g, 4.2, 5, 1.5, 5, 0, 0.13, 150},
    {"Fruchtjoghurt Erdbeere", g, 3.4, 14, 2.9, 13, 0.3, 0.12, 150},
    {"Milch 1,5 %", ml, 3.4, 4.9, 1.5, 4.9, 0, 0.13, 250},
    {"Haferdrink Barista", ml, 1, 6.6, 3, 4, 0.8, 0.1, 200},
    {"Orangensaft Direktsaft", ml, 0.7, 9, 0.2, 9, 0.2, 0, 200},
    {"Apfelschorle", ml, 0, 5.5, 0, 5.5, 0, 0.01, 330},
    {"Müsliriegel Schoko-Banane", g, 6, 63, 15, 27, 6, 0.2, 25},
    {"Alpenvollmilch-Schokolade", g, 6.7, 56, 32, 55, 2, 0.2, 25},
    {"Laugenbrezeln, gesalzen", g, 10, 73, 4, 1.5, 3.5, 3.8, 50},
    {"Kartoffelchips Paprika", g, 6, 50, 33, 2.5, 4.5, 1.5, 50},
    {"Gouda jung in Scheiben", g, 23, 0, 30, 0, 0, 1.7, 30},
    {"Geflügelsalami", g, 20, 1, 18, 1, 0, 3, 30},
    {"Pizza Margherita", g, 9.5, 31, 8.5, 3.5, 2, 1.2, 350},
    {"Fischstäbchen", g, 12, 19, 9, 1.2, 1, 0.9, 150},
    {"Linseneintopf mit Würstchen", g, 5, 9, 3.5, 1, 2.5, 0.9, 400},
    {"Gemüselasagne", g, 5, 12, 6, 3, 1.5, 0.8, 400},
    {"Banane", g, 1.1, 20, 0.2, 17, 2, 0, 120},
    {"Apfel Elstar", g, 0.3, 11, 0.2, 10, 2.4, 0, 150},
    {"Mandarinen", g, 0.7, 10, 0.3, 10, 1.8, 0, 100},
    {"Magerquark", g, 12, 4, 0.3, 4, 0, 0.1, 250},
    {"Skyr natur", g, 11, 4, 0.2, 4, 0, 0.1, 150},
    {"Körniger Frischkäse", g, 12, 2.6, 4.3, 2.6, 0, 0.8, 200},
    {"Dinkelbrötchen", g, 10, 48, 2, 1.5, 5, 1.2, 70},
    {"Buttercroissant", g, 8, 44, 24, 9, 2, 1, 60},
    {"Nussmischung ungesalzen", g, 19, 10, 57, 5, 8, 0.05, 40},
    {"Erdnussmus crunchy", g, 25, 13, 50, 6, 7, 0.9, 20},
    {"Cola", ml, 0, 10.6, 0, 10.6, 0, 0, 330},
    {"Cola ohne Zucker", ml, 0, 0, 0, 0, 0, 0.02, 330},
    {"Alkoholfreies Weizenbier", ml, 0.4, 5.3, 0, 3.5, 0, 0, 500},
    {"Kombucha Ingwer", ml, 0, 3, 0, 2.5, 0, 0, 330},
    {"Cappuccino vom Bäcker", ml, 2.5, 3.5, 2.4, 3.5, 0, 0.1, 200},
    {"Fruchtgummi Goldbären", g, 6.9, 77, 0.5, 46, 0, 0.07, 30},
    {"Butterkekse", g, 7.6, 73, 12, 22, 3, 0.9, 30},
    {"Räucherlachs in Scheiben", g, 21, 0, 12, 0, 0, 3, 50},
    {"Hummus klassisch", g, 7, 12, 16, 0.5, 6, 1.1, 50},
    {"Falafel", g, 7, 24, 12, 2, 7, 1.3, 150},
    {"Tomatensuppe", ml, 1, 7, 1.5, 5, 0.8, 0.8, 250},
    {"Proteinriegel Cookie Dough", g, 33, 38, 12, 2, 13, 0.5, 45},
}};

// Recipe names: every dish with every variation gives 50 × 20 = 1000 different names.
constexpr std::array<const char*, 50> dishes{
    "Linsensuppe",         "Kartoffelgratin", "Gemüsecurry",
    "Spaghetti Bolognese", "Käsespätzle",     "Ofengemüse",
    "Hähnchenpfanne",      "Kürbissuppe",     "Pfannkuchen",
    "Kaiserschmarrn",      "Flammkuchen",     "Chili con Carne",
    "Rote-Bete-Salat",     "Kartoffelsalat",  "Nudelauflauf",
    "Gulaschsuppe",        "Lachs mit Reis",  "Bratkartoffeln",
    "Gefüllte Paprika",    "Zucchinipuffer",  "Overnight Oats",
    "Apfelkuchen",         "Bananenbrot",     "Quarkauflauf",
    "Shakshuka",           "Falafel-Bowl",    "Kichererbsen-Eintopf",
    "Tomatensuppe",        "Brokkoli-Quiche", "Spinatknödel",
    "Kohlrouladen",        "Frikadellen",     "Wraps",
    "Couscous-Salat",      "Risotto",         "Lasagne",
    "Möhrensuppe",         "Pilzpfanne",      "Reispfanne",
    "Nudelsalat",          "Zwiebelkuchen",   "Linsen-Dal",
    "Süßkartoffel-Curry",  "Grießbrei",       "Hefezopf",
    "Erbsensuppe",         "Bulgur-Pfanne",   "Kaspressknödel",
    "Schupfnudeln",        "Minestrone"};
constexpr std::array<const char*, 20> variations{
    "nach Omas Art", "mit Kräutern",   "aus dem Ofen",    "vegetarisch",  "mit Feta",
    "scharf",        "für Eilige",     "mit Vollkorn",    "Sommerart",    "mit Räuchertofu",
    "klassisch",     "mit Ziegenkäse", "mediterran",      "mit Sesam",    "leicht",
    "mit Speck",     "vom Blech",      "mit Joghurt-Dip", "mit Bergkäse", "wie in Italien"};
constexpr std::array<const char*, 8> tags{"Frühstück", "Mittagessen",  "Abendessen", "Snack",
                                          "Suppe",     "Hauptgericht", "Backen",     "Salat"};
constexpr std::array<const char*, 20> stepSentences{
    "Den Backofen auf 200 °C (Umluft 180 °C) vorheizen.",
    "Zwiebeln und Knoblauch schälen und fein würfeln.",
    "Das Gemüse waschen, putzen und in mundgerechte Stücke schneiden.",
    "Öl in einer großen Pfanne erhitzen und die Zwiebeln darin glasig dünsten.",
    "Mit Salz, Pfeffer und einer Prise Zucker abschmecken.",
    "Alles zugedeckt bei mittlerer Hitze etwa 20 Minuten köcheln lassen.",
    "Die Nudeln nach Packungsanweisung in reichlich Salzwasser bissfest garen.",
    "Den Teig abgedeckt 30 Minuten an einem warmen Ort gehen lassen.",
    "Mehl, Backpulver und Salz in einer Schüssel mischen.",
    "Die Eier mit der Milch verquirlen und unter das Mehl rühren, bis ein glatter Teig entsteht.",
    "Die Sahne angießen und kurz aufkochen lassen.",
    "Im vorgeheizten Ofen auf mittlerer Schiene 25 bis 30 Minuten goldbraun backen.",
    "Die Kräuter waschen, trocken schütteln und grob hacken.",
    "Mit frischen Kräutern bestreut servieren.",
    "Das Fleisch trocken tupfen und von allen Seiten scharf anbraten.",
    "Den Käse reiben und kurz vor Ende der Garzeit darüberstreuen.",
    "Die Brühe angießen und die Linsen darin weich kochen.",
    "Alles mit dem Stabmixer fein pürieren.",
    "Vor dem Servieren fünf Minuten ruhen lassen.",
    "Reste halten sich abgedeckt im Kühlschrank zwei bis drei Tage."};
// Repeated values act as weights here and in the arrays below: 4 servings come up in four of ten
// cases, 2 servings in two.
constexpr std::array<double, 10> servingChoices{2, 2, 3, 4, 4, 4, 4, 5, 6, 8};
constexpr std::array<double, 6> amountFactors{0.5, 0.75, 1, 1.25, 1.5, 2};
// One portion has a chance of four in ten, two portions two in ten.
constexpr std::array<double, 10> portionChoices{0.5, 1, 1, 1, 1, 1.5, 2, 2, 2.5, 3};
constexpr std::array<double, 8> productFactors{0.5, 0.75, 1, 1, 1, 1.25, 1.5, 2};

// An amount near `usual`, in whole units (steps of 5 from 50 up).
double amountNear(Random& random, double usual) {
    const double amount = usual * random.pick(amountFactors);
    // The limit is tested before rounding: 250 * 0.75 = 187.5 becomes 190, while 15 * 0.5 = 7.5
    // becomes 8. The minimum of 1 keeps a tiny amount from rounding to 0.
    return amount >= 50 ? roundTo(amount, 5) : std::max(1.0, std::round(amount));
}

// Numbered preparation steps, four to eight of them.
QString steps(Random& random) {
    QString text;
    // below(5) gives 0 to 4. Each sentence is drawn independently, so one can appear twice in a
    // recipe.
    const int count = 4 + random.below(5);
    for (int i = 1; i <= count; ++i) {
        // The line break goes before each step but the first, so the text does not end with an
        // empty line.
        if (i > 1)
            text += QLatin1Char('\n');
        text += QString::number(i) + QStringLiteral(". ") +
                QString::fromUtf8(random.pick(stepSentences));
    }
    return text;
}

// `index` decides only the name and the example mark; the rest is drawn. The number of draws
// differs between recipes, because steps() runs only for some of them.
Recipe recipe(Random& random, int index) {
    Recipe r;
    r.id = uuid(random);
    // The dish changes with each index, the variation after every 50: index 137 takes dish 37 and
    // variation 2, "Pilzpfanne aus dem Ofen".
    r.name = QString::fromUtf8(dishes[std::size_t(index) % dishes.size()]) + QLatin1Char(' ') +
             QString::fromUtf8(variations[std::size_t(index) / dishes.size() % variations.size()]);
    r.tag = QString::fromUtf8(random.pick(tags));
    // 5 to 180 in steps of 5.
    r.time = 5.0 * (1 + random.below(36));
    r.servings = random.pick(servingChoices);

    // Eight different foods: the first eight of a partly shuffled list.
    std::array<int, ingredientFoods.size()> order;
    // Starts with each food's own index, so that the swaps below only reorder them and no food can
    // occur twice.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Position i is swapped with one from i to the end, leaving the positions already chosen
    // alone: i = 0 draws from 62 foods, i = 7 from the remaining 55. ingredientsPerRecipe must not
    // exceed the number of foods, or below() would be called with 0.
    for (int i = 0; i < ingredientsPerRecipe; ++i)
        std::swap(order[std::size_t(i)],
                  order[std::size_t(i + random.below(int(order.size()) - i))]);
    for (int i = 0; i < ingredientsPerRecipe; ++i) {
        const Food& food = ingredientFoods[std::size_t(order[std::size_t(i)])];
        // The amount is for the whole recipe, whereas energy and nutrients stay per 100 g or ml.
        r.ingredients.append({QString::fromUtf8(food.name), amountNear(random, food.usualAmount),
                              food.kcal(), food.nutrition(), food.unit});
    }
    if (random.chance(0.6))
        r.steps = steps(random);
    // Only the file name is set, derived from the id to be different for each recipe; no picture
    // is created.
    if (random.chance(0.2))
        r.image = QStringLiteral("recipe-") + r.id + QStringLiteral(".jpg");
    if (index < 5)
        r.example = true; // sample recipes the user kept
    return r;
}

// Portions of a recipe, made the way the add-meal screen makes them.
MealEntry recipeEntry(Random& random, const Recipe& r) {
    // Fills in what follows from the recipe. The id, date, meal, detail text and eaten mark are
    // left to largeDiary().
    const double portions = random.pick(portionChoices);
    MealEntry e;
    e.name = r.name;
    // Energy, nutrients, quantity and shopping lines all use the same `portions`, so they agree
    // with each other.
    e.kcal = portions * r.perServing();
    e.image = r.image;
    // Links the entry to a recipe in the same backup, while name and image are copied into the
    // entry.
    e.recipeId = r.id;
    e.nutrition = Nutrient::scaled(r.nutritionPerServing(), portions);
    e.quantity = MealQuantity{portions, MealQuantity::Unit::portions};
    // Only recipe entries get shopping lines, which the shopping list at the end of largeDiary()
    // relies on.
    e.shoppingIngredients = r.shoppingIngredients(portions);
    return e;
}

// An amount of a packaged product, made the way the product form makes it.
MealEntry productEntry(Random& random) {
    const Food& food = random.pick(products);
    // Unlike amountNear() this has no minimum: a usual amount of 4 halved to 2 would round to 0.
    // The smallest in the table, 20, gives 10.
    const double amount = roundTo(food.usualAmount * random.pick(productFactors), 5);
    // One draw split into three sources below: 60 %, 25 % and 15 %.
    const double r = random.unit();
    MealEntry e;
    e.name = QString::fromUtf8(food.name);
    // 330 ml of Cola at 42 kcal per 100 ml give 138.6 kcal.
    e.kcal = amount * food.kcal() / 100;
    e.source = r < 0.6 ? QStringLiteral("Open Food Facts")
                       : (r < 0.85 ? QStringLiteral("Verpackung") : QStringLiteral("Manuell"));
    e.nutrition = food.nutrition(amount / 100);
    e.quantity = MealQuantity{amount, food.unit == FoodUnit::ml ? MealQuantity::Unit::ml
                                                                : MealQuantity::Unit::g};
    return e;
}

int scaled(int count, double scale) {
    // Rounds to the nearest whole number: a scale of 0.0001 gives 5 entries and 1 weighing, but 0
    // recipes, which the caller raises to 1.
    return int(std::lround(count * scale));
}

} // namespace

Backup largeDiary(double scale) {
    // Zero or less leaves one recipe and no entries or weighings.
    scale = std::clamp(scale, 0.0, 1.0);
    // A new generator for each call, so earlier calls have no influence. As recipes are drawn
    // first, a smaller scale yields the same recipes as a larger one, just fewer; the entries
    // differ.
    Random random;
    Backup backup = Backup::empty();

    // At least one, because recipe entries draw with below(recipeCount), which needs a positive
    // number.
    const int recipeCount = std::max(1, scaled(maxRecipes, scale));
    backup.recipes.reserve(recipeCount);
    for (int i = 0; i < recipeCount; ++i)
        backup.recipes.append(recipe(random, i));

    const int entryCount = scaled(maxEntries, scale);
    const QDate lastDay = firstEntryDay.addDays(entryDays - 1);
    backup.entries.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        // Spreads the entries evenly and in date order over the whole range: the last of 50000
        // gets 49999 * 1644 / 50000 = 1643, the last day. Multiplying first keeps the fraction
        // from being lost, and with no entries the loop never divides.
        const int day = int(qint64(i) * entryDays / entryCount);
        MealEntry e = random.chance(0.43)
                          ? recipeEntry(random, backup.recipes[random.below(recipeCount)])
                          : productEntry(random);
        // Drawn after the content, so the id's place in the sequence depends on how many draws the
        // entry needed.
        e.id = uuid(random);
        e.date = firstEntryDay.addDays(day).toString(Qt::ISODate);
        // The numbers 0 to 3 are cast directly, so the data depends on the order of the values in
        // Meal.
        e.meal = Meal(random.below(4));
        // Needs the quantity, which both entry builders set.
        e.detail = e.quantity->detail();
        // 98 % of the meals before the planned days are eaten, and 10 % of those on them.
        e.eaten = day < entryDays - plannedDays ? random.chance(0.98) : random.chance(0.1);
        backup.entries.append(std::move(e));
    }

    // Weighings on consecutive days up to the last diary day, a slow random walk.
    const int measurementCount = scaled(maxMeasurements, scale);
    // A reference into the backup, so appending fills the backup itself. Backup::empty() has to
    // supply a log for this.
    QList<Measurement>& log = *backup.weightLog;
    log.reserve(measurementCount);
    double weight = 84;
    for (int i = 0; i < measurementCount; ++i) {
        // A step lies between -0.312 and +0.288, on average -0.012. Over thousands of days that
        // adds up to a steady loss, which the lower bound stops at 50.
        weight = std::clamp(weight + (random.unit() - 0.52) * 0.6, 50.0, 120.0);
        // Counts back from the last day, so dates ascend without gaps and the final weighing falls
        // on lastDay. The full 10000 begin on 1998-02-15, long before the first entry. Only the
        // stored value is rounded; the walk continues from the exact one.
        log.append({lastDay.addDays(i - measurementCount + 1).toString(Qt::ISODate),
                    roundTo(weight, 0.1)});
    }

    // Filled by position, so the order must match the profile's fields. The weight repeats the
    // last weighing, with a fixed value when there is none.
    backup.profile = {QStringLiteral("Johanna Weißenbäcker"),
                      QStringLiteral("172"),
                      log.isEmpty() ? QStringLiteral("72.5") : QString::number(log.last().weight),
                      QStringLiteral("41"),
                      QStringLiteral("female"),
                      QStringLiteral("moderate"),
                      QStringLiteral("lose"),
                      QStringLiteral("1900"),
                      QStringLiteral("68.5")};

    // The last week, with the first lines of some planned recipe meals ticked.
    ShoppingSelection selection;
    // Six days back plus the last day itself make seven: 2025-06-26 to 2025-07-02.
    selection.start = lastDay.addDays(-6).toString(Qt::ISODate);
    selection.end = lastDay.toString(Qt::ISODate);
    for (const MealEntry& e : backup.entries) {
        // At most four ticks, taken from the earliest matching entries because the entries are in
        // date order. A small data set may yield fewer or none.
        if (selection.checked.size() == 4)
            break;
        // ISO dates compare as text in calendar order. No upper limit is needed, since no entry is
        // later than lastDay. The shopping lines are checked for presence before they are read, as
        // product entries have none.
        if (!e.eaten && e.date >= selection.start && e.shoppingIngredients &&
            !e.shoppingIngredients->isEmpty()) {
            const ShoppingIngredient& line = e.shoppingIngredients->first();
            // Stores the amount along with the line's id, so the tick records how much was needed.
            selection.checked.insert(line.id(), line.amount);
        }
    }
    backup.shoppingList = selection;
    return backup;
}
