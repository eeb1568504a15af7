"""Taking over a meal of the day before: yesterday's lunch at half its amount lands on today,
and yesterday stays as it was."""

import kkdrive


class Repeat(kkdrive.AppTestCase):
    def test_half_of_yesterdays_lunch_lands_on_today(self):
        # Yesterday (4 March): Haferbrei, and "1 Teller" Linsensuppe with 480 kcal, 24 g
        # protein and 120 g lentils to buy; a plate has no amount, so it is taken by percent.
        app = self.start(diary="yesterday-and-plan.json")
        before = [e for e in app.diary()["entries"] if e["date"] == "2024-03-04"]
        app.press("Von gestern übernehmen")
        app.find("Vortag", "heading")
        app.find("4. März 2024", "heading")

        # The first entry is chosen; choosing the lunch puts its amount, 100 %, into the field.
        app.choose("Mahlzeit", "Mittagessen · Linsensuppe")
        amount = app.find("Menge in %", "text")
        app.wait_until(lambda: kkdrive.text_of(amount) == "100", "the amount 100")
        app.find("100 % entspricht der ursprünglichen Menge.", "label")

        app.type_into(amount, "50")
        app.find("Kalorien", description="240 kcal")
        app.press("Übernehmen")
        app.wait_gone("Vortag", "heading")

        app.find("Linsensuppe", "label")
        document = app.wait_for_diary(
            lambda d: any(e["date"] == "2024-03-05" for e in d["entries"]) and d,
            "the entry on today in the file")
        [copy] = [e for e in document["entries"] if e["date"] == "2024-03-05"]
        self.assertEqual(copy["name"], "Linsensuppe")
        self.assertEqual(copy["meal"], "lunch")
        self.assertEqual(copy["kcal"], 240)
        self.assertIs(copy["eaten"], False)
        self.assertNotIn("quantity", copy)
        self.assertEqual(copy["detail"], "50 % der Vorlage")
        self.assertEqual(copy["nutrition"], {"protein": 12})
        self.assertEqual(copy["shoppingIngredients"],
                         [{"amount": 60, "name": "Linsen", "unit": "g"}])
        self.assertNotIn(copy["id"], [e["id"] for e in before])
        self.assertEqual([e for e in document["entries"] if e["date"] == "2024-03-04"], before)
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
