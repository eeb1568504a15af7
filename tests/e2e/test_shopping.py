"""The shopping list: a ticked line is stored in the diary with its amount and is still ticked
after the app was started again."""

import kkdrive


class Shopping(kkdrive.AppTestCase):
    def open_list(self, app):
        app.press("Einkaufsliste")
        app.find("Einkaufsliste", "heading")

    def test_ticked_line_survives_a_restart(self):
        # Planned for Wednesday 6 March: Gemüsecurry with 200 g Kichererbsen and 150 ml
        # Kokosmilch. Today is Tuesday 5 March, so the default week runs to Monday 11 March.
        app = self.start(diary="yesterday-and-plan.json")
        untouched = self.fixture_bytes("yesterday-and-plan.json")
        self.open_list(app)
        app.find("Von", description="Di., 5. März 2024")
        app.find("Bis", description="Mo., 11. März 2024")
        app.find("0 von 2 abgehakt", "heading")
        app.find("150 ml", "label")
        chickpeas = app.find("Kichererbsen", description="Offen")
        with open(app.diary_file, "rb") as stream:
            self.assertEqual(stream.read(), untouched, "opening the list writes nothing")

        app.click(chickpeas)
        app.find("1 von 2 abgehakt", "heading")
        app.find("Kichererbsen", description="Abgehakt")
        app.find("Kokosmilch", description="Offen")
        document = app.wait_for_diary(lambda d: "shoppingList" in d and d,
                                      "the ticked line in the file")
        self.assertEqual(document["shoppingList"], {
            "start": "2024-03-05", "end": "2024-03-11", "checked": {"g:kichererbsen": 200}})
        app.press("Fertig")
        app.wait_gone("Einkaufsliste", "heading")

        app.restart()
        self.open_list(app)
        app.find("1 von 2 abgehakt", "heading")
        app.find("Kichererbsen", description="Abgehakt")

        # Ticking it again takes the mark away.
        app.click(app.find("Kichererbsen", description="Abgehakt"))
        app.find("0 von 2 abgehakt", "heading")
        app.wait_for_diary(lambda d: d["shoppingList"]["checked"] == {},
                           "no ticked line in the file")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
