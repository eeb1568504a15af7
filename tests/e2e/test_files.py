"""Saving and opening files through the app's own chooser (the test session has no desktop
portal): names of one's own, a relative path, a home without a documents folder, German
texts, and the short notices that confirm a saved profile, backup, recipe file and restore."""

import json
import os

import kkdrive


class Files(kkdrive.AppTestCase):
    def notice(self, app, text):
        """The notice over the screen: an alert that shows inside the window."""
        notice = app.find(text, "alert")
        box = kkdrive.extents(notice)
        window = kkdrive.extents(app.find("Mein Tag", "page tab"))
        self.assertGreater(box.y, 0)
        self.assertLess(box.y + box.height, window.y + 1, "the notice lies over the tab bar")
        return notice

    def save_as(self, app, button, title, name):
        app.click(app.scroll_to(button, "push button"))
        dialog = app.find(title, "dialog")
        field = app.find("Dateiname", "text", within=dialog)
        if name is not None:
            app.type_into(field, name)
        app.click(app.find("Speichern", "push button", within=dialog))
        app.wait_gone(title, "dialog")

    def test_backup_under_names_of_ones_own(self):
        app = self.start(diary="two-entries.json")
        documents = os.path.join(app.home, "Documents")
        os.makedirs(os.path.join(documents, "Alt"))
        app.click(app.tab("Profil"))
        app.find("Mein Profil", "heading")

        # The dialog speaks German and proposes the day's name in the documents folder.
        app.click(app.scroll_to("Daten sichern", "push button"))
        dialog = app.find("Daten sichern", "dialog")
        field = app.find("Dateiname", "text", within=dialog)
        self.assertEqual(kkdrive.text_of(field), "Kostkladde-2024-03-05.json")
        for name in ("Abbrechen", "Speichern"):
            app.find(name, "push button", within=dialog)
        app.find("Ordner " + documents, "label", within=dialog)
        app.find("Alt", "list item", within=dialog)
        names = [a.get_name() for a in app.all(within=dialog)]
        for english in ("File name", "Save", "Open", "Cancel"):
            self.assertNotIn(english, names)
        app.click(app.find("Abbrechen", "push button", within=dialog))
        app.wait_gone("Daten sichern", "dialog")

        # A name without ".json", one with it, and a path relative to the folder shown.
        for typed, written in (("Meine Sicherung", "Meine Sicherung.json"),
                               ("zweite.json", "zweite.json"),
                               ("Alt/dritte", os.path.join("Alt", "dritte.json"))):
            self.save_as(app, "Daten sichern", "Daten sichern", typed)
            path = os.path.join(documents, written)
            app.wait_until(lambda: os.path.exists(path), f"the backup {written}")
            with open(path, "rb") as stream:
                self.assertEqual(json.load(stream), app.diary())
            self.notice(app, "Sicherung gespeichert.")
        self.assertEqual(app.all("Kostkladde", "dialog"), [])

        # A name that is taken is replaced only when the user says so.
        app.click(app.scroll_to("Daten sichern", "push button"))
        dialog = app.find("Daten sichern", "dialog")
        app.type_into(app.find("Dateiname", "text", within=dialog), "zweite")
        app.click(app.find("Speichern", "push button", within=dialog))
        question = app.find("Datei ersetzen?", "dialog")
        app.click(app.find("Abbrechen", "push button", within=question))
        app.wait_gone("Datei ersetzen?", "dialog")
        # A tap while the question still fades out does not reach the button: tap until asked.
        def asked_again():
            if app.all("Datei ersetzen?", "dialog"):
                return True
            app.click(app.find("Speichern", "push button", within=dialog))
            return False
        app.wait_until(asked_again, "the question once more")
        question = app.find("Datei ersetzen?", "dialog")
        os.remove(os.path.join(documents, "zweite.json"))
        app.click(app.find("Ersetzen", "push button", within=question))
        app.wait_gone("Daten sichern", "dialog")
        app.wait_until(lambda: os.path.exists(os.path.join(documents, "zweite.json")),
                       "the replaced backup")
        self.notice(app, "Sicherung gespeichert.")

        # Saving the profile is confirmed where the user looks, not only below the button.
        app.click(app.scroll_to("Profil speichern", "push button"))
        self.notice(app, "Profil gespeichert.")
        self.assertEqual(app.stderr(), "")

    def test_home_without_documents_folder(self):
        app = self.start(diary="recipe-planned.json")
        self.assertFalse(os.path.exists(os.path.join(app.home, "Documents")))

        # Sharing a recipe: the dialog shows the home folder, which exists.
        app.click(app.tab("Rezepte"))
        app.click(app.find("Linsensuppe", "label"))
        app.click(app.scroll_to("Rezept teilen", "push button"))
        dialog = app.find("Linsensuppe", "dialog")
        app.find("Ordner " + app.home, "label", within=dialog)
        app.find("Dateiname", "text", within=dialog)
        app.click(app.find("Speichern", "push button", within=dialog))
        app.wait_gone("Linsensuppe", "dialog")
        recipe = os.path.join(app.home, "Kostkladde-Rezept.json")
        app.wait_until(lambda: os.path.exists(recipe), "the recipe file in the home folder")
        with open(recipe, "rb") as stream:
            self.assertEqual(json.load(stream)["format"], "kostkladde-recipe")
        self.notice(app, "Rezeptdatei gespeichert.")

        # A backup, proposed in the home folder too, and loaded back.
        app.click(app.tab("Profil"))
        app.find("Mein Profil", "heading")
        self.save_as(app, "Daten sichern", "Daten sichern", None)
        backup = os.path.join(app.home, "Kostkladde-2024-03-05.json")
        app.wait_until(lambda: os.path.exists(backup), "the backup in the home folder")
        self.notice(app, "Sicherung gespeichert.")

        app.click(app.scroll_to("Daten laden", "push button"))
        dialog = app.find("Daten laden", "dialog")
        app.find("Öffnen", "push button", within=dialog)
        app.click(app.find("Kostkladde-2024-03-05.json", "label", within=dialog))
        app.click(app.find("Öffnen", "push button", within=dialog))
        question = app.find("Sicherung laden?", "dialog")
        app.click(app.find("Daten auf diesem Gerät ersetzen", "push button", within=question))
        app.wait_gone("Sicherung laden?", "dialog")
        self.notice(app, "Sicherung geladen.")
        self.assertEqual(app.all("Kostkladde", "dialog"), [])
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
