"""The app's frame as a person first meets it: a quiet start, the five tabs and a sheet."""

import kkdrive
from kkdrive import has_state

TABS = ["Mein Tag", "Kalender", "Rezepte", "Profil", "Freunde"]
# The title each tab's first screen shows.
TITLES = {"Mein Tag": "Mein Tag", "Kalender": "Kalender", "Rezepte": "Rezepte",
          "Profil": "Mein Profil", "Freunde": "Freunde"}


class Navigation(kkdrive.AppTestCase):
    def titles(self, app):
        return set(app.names("label")) | set(app.names("heading"))

    def test_tabs_show_their_screens_after_a_quiet_start(self):
        app = self.start()
        # A first start (no diary file yet) prints no warnings.
        self.assertEqual(app.stderr(), "")
        self.assertTrue(has_state(app.tab("Mein Tag"), "checked"))
        for title in TABS[1:] + TABS[:1]:
            with self.subTest(tab=title):
                app.click(app.tab(title))
                # A title bar's text, or a screen's title marked as a heading.
                app.wait_until(lambda: TITLES[title] in self.titles(app),
                               f"the title “{TITLES[title]}”")
                app.wait_until(lambda: has_state(app.tab(title), "checked"),
                               f"the tab button “{title}” to be selected")
                self.assertEqual(self.titles(app) & set(TITLES.values()), {TITLES[title]})
        self.assertEqual(app.stderr(), "")

    def test_add_meal_sheet_opens_and_closes(self):
        app = self.start()
        # Closed once by "Abbrechen" and once by Escape; each closing must also reset what
        # showed the sheet, or it would not open again.
        for close in (lambda: app.press("Abbrechen"), lambda: app.key("Escape")):
            app.press("Mahlzeit hinzufügen")
            # The sheet with its title (the buttons behind it have the same name).
            sheet = app.find(None, "dialog")
            app.find("Mahlzeit hinzufügen", within=sheet)
            close()
            app.wait_gone(None, "dialog")
            app.find("Tagesbilanz", "label")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
