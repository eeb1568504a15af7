"""The calendar tab: days with meals are marked, a chosen day lists its meals, and "Tag
öffnen" shows that day on "Mein Tag"."""

import kkdrive


class Calendar(kkdrive.AppTestCase):
    def test_open_a_day_from_the_calendar(self):
        # Eaten on Monday 4 March, Gemüsecurry planned for Wednesday 6 March; today is the 5th.
        app = self.start(diary="yesterday-and-plan.json")
        app.click(app.tab("Kalender"))
        app.find("März 2024", "heading")
        app.find("Dienstag, 5. März 2024, heute")
        app.find("Montag, 4. März 2024, Mahlzeiten vorhanden")
        app.find("Noch keine Mahlzeiten eingeplant.", "label")

        app.click(app.find("Mittwoch, 6. März 2024, Mahlzeiten vorhanden"))
        app.find("Mittwoch, 6. März", "label")
        app.find("Abendessen · Gemüsecurry", "label")
        app.find("Gegessen", description="0 kcal")
        app.wait_gone("Noch keine Mahlzeiten eingeplant.", "label")

        # A month back and "Heute" again.
        app.press("Vorheriger Monat")
        app.find("Februar 2024", "heading")
        app.press("Heute")
        app.find("März 2024", "heading")
        app.find("Dienstag, 5. März 2024, heute")

        app.click(app.find("Mittwoch, 6. März 2024, Mahlzeiten vorhanden"))
        app.press("Tag öffnen")
        app.find("Gemüsecurry", "label")
        app.find("Vom Vortag übernehmen", "push button")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
