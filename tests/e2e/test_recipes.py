"""The recipes tab: a recipe made in the editor is found in the list and planned into the
day; a deleted recipe leaves its planned meals alone."""

import kkdrive


def recipe_named(document, name):
    return next((r for r in document["recipes"] if r["name"] == name), None)


class Recipes(kkdrive.AppTestCase):
    def test_new_recipe_found_in_the_list_and_planned_into_today(self):
        app = self.start()  # no diary file yet: the sample recipes
        app.click(app.tab("Rezepte"))
        app.press("Rezept erstellen")
        app.find("Neues Rezept", "heading")

        app.type_into(app.find("Name", "text"), "Nudelauflauf")
        app.type_into(app.find("Name der Zutat", "text"), "Nudeln")
        app.type_into(app.find("Menge in g oder ml", "text"), "250")
        app.type_into(app.find("kcal pro 100 g oder ml", "text"), "350")
        app.click(app.scroll_to("Zutat hinzufügen", "push button"))
        second = app.wait_until(
            lambda: (lambda f: f[1] if len(f) == 2 else None)(
                app.all("Name der Zutat", "text", showing=False)),
            "a second ingredient")
        app.scroll_to("Zutat hinzufügen", "push button")
        app.type_into(second, "Tomatensauce")
        amounts = app.all("Menge in g oder ml", "text")
        app.type_into(amounts[-1], "200")
        energies = app.all("kcal pro 100 g oder ml", "text")
        app.type_into(energies[-1], "60")
        app.press("Speichern")
        app.wait_gone("Neues Rezept", "heading")

        document = app.wait_for_diary(lambda d: recipe_named(d, "Nudelauflauf") and d,
                                      "the recipe in the file")
        recipe = recipe_named(document, "Nudelauflauf")
        self.assertEqual([i["name"] for i in recipe["ingredients"]], ["Nudeln", "Tomatensauce"])
        self.assertEqual(recipe["servings"], 1)

        app.type_into(app.find("Rezepte suchen", "text"), "NUDEL")
        app.click(app.find("Nudelauflauf", "label"))
        app.find("Kalorien pro Portion", description="995 kcal")
        # The detail page takes taps once it has slid in over the list.
        app.wait_gone("Rezepte suchen", "text")
        app.press("In Essensplan eintragen")
        app.find("Rezept", "list item", description="Nudelauflauf")
        app.find("Mahlzeit", "list item", description="Mittagessen")
        app.press("Zum Essensplan hinzufügen")
        app.wait_gone("Zum Essensplan hinzufügen", "push button")

        app.click(app.tab("Mein Tag"))
        app.find("Nudelauflauf", "label")
        document = app.wait_for_diary(lambda d: d["entries"] and d, "the planned entry")
        [entry] = document["entries"]
        self.assertEqual(entry["recipeId"], recipe["id"])
        self.assertEqual(entry["kcal"], 995)
        self.assertEqual(entry["date"], "2024-03-05")
        self.assertEqual(app.stderr(), "")

    def test_deleted_recipe_leaves_its_planned_meal(self):
        app = self.start(diary="recipe-planned.json")
        app.click(app.tab("Rezepte"))
        app.click(app.find("Linsensuppe", "label"))
        app.click(app.scroll_to("Rezept löschen", "push button"))
        dialog = app.find("Rezept löschen?", "dialog")
        app.find("Rezept löschen?", "alert",
                 description="Bereits geplante Mahlzeiten bleiben im Essensplan.", within=dialog)
        app.click(app.find("Rezept löschen", "push button", within=dialog))

        app.find("Lege dein erstes Rezept an.", "label")
        app.wait_gone("Rezept löschen?", "dialog")
        document = app.wait_for_diary(lambda d: not d["recipes"] and d, "the recipe gone")
        self.assertEqual([e["name"] for e in document["entries"]], ["Linsensuppe"])
        app.click(app.tab("Mein Tag"))
        app.find("Linsensuppe", "label")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
