"""The profile tab: a saved profile's suggested goal becomes the day's goal, a weighing moves
it, and a backup saved from the profile tab brings everything back after the diary file was
damaged."""

import json
import os

import kkdrive
from kkdrive import extents

RESTORE_FIRST = "Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen."


class Profile(kkdrive.AppTestCase):
    def fill_profile(self, app):
        app.click(app.tab("Profil"))
        app.find("Mein Profil", "heading")
        app.type_into(app.find("Größe in cm", "text"), "180")
        app.type_into(app.find("Gewicht in kg", "text"), "80")
        app.type_into(app.find("Alter in Jahren", "text"), "30")
        app.choose("Geschlecht für die Formel", "Männlich")
        app.choose("Aktivität", "Sitzend, mit Gehen und Stehen")
        # Resting energy 1780 kcal × 1.6, to 50 kcal: 2850 kcal.
        app.find("Zum Gewicht halten", description="ca. 2.850 kcal")

    def test_goal_weight_backup_and_restore(self):
        app = self.start(diary="two-entries.json")
        self.fill_profile(app)
        app.click(app.scroll_to("Als Tagesziel übernehmen", "push button"))
        app.scroll_to("Profil gespeichert.", "label")
        document = app.wait_for_diary(lambda d: d["profile"]["goal"] == "2850" and d,
                                      "the goal in the file")
        self.assertEqual(document["profile"]["height"], "180")
        self.assertEqual(document["profile"]["sex"], "male")
        self.assertEqual(document["profile"]["activity"], "moderate")

        app.click(app.tab("Mein Tag"))
        app.find("2.850 kcal bis zum Tagesziel", "label")

        # A weighing of 78,5 kg today is the newest: the goal follows it (2800 kcal).
        app.click(app.tab("Profil"))
        app.click(app.scroll_to("Gewichtsverlauf und Zielgewicht"))
        app.find("Gewichtsverlauf", "heading")
        app.type_into(app.find("Gemessenes Gewicht in kg", "text"), "78.5")
        app.press("Messung speichern")
        app.find("Messung gespeichert. Dein Tagesziel beträgt jetzt 2800 kcal.", "label")
        document = app.wait_for_diary(lambda d: d["weightLog"] and d, "the weighing in the file")
        self.assertEqual(document["weightLog"], [{"date": "2024-03-05", "weight": 78.5}])
        self.assertEqual(document["profile"]["goal"], "2800")
        # The progress section appears above the part of the form that shows.
        app.wait_until(lambda: app.all("Letzte Messung", description="78,5 kg", showing=False),
                       "the progress “Letzte Messung 78,5 kg”")

        # Back on the profile, the measured weight stands in for the weight field.
        app.press("Zurück")
        app.find("Mein Profil", "heading")
        app.find("Gewicht laut Verlauf", description="78,5 kg")

        # A backup, saved where the dialog proposes it.
        app.click(app.scroll_to("Daten sichern", "push button"))
        dialog = app.find("Daten sichern", "dialog")
        app.click(app.find("Speichern", "push button", within=dialog))
        app.wait_gone("Daten sichern", "dialog")
        # Without a documents folder the dialog proposes the home folder.
        backup = os.path.join(app.home, "Kostkladde-2024-03-05.json")
        app.wait_until(lambda: os.path.exists(backup), "the backup file")
        with open(backup, "rb") as stream:
            saved = json.load(stream)
        self.assertEqual(saved, app.diary())

        # The diary file is damaged; the app starts in the unreadable state.
        app.stop()
        with open(app.diary_file, "wb") as stream:
            stream.write(b'{"version": 1, "entries": [')
        app.restart()
        app.dismiss_alert()

        app.open_backup("Kostkladde-2024-03-05.json")
        question = app.find("Sicherung laden?", "dialog")
        app.find("Sicherung laden?", description="0 Rezepte, 2 Mahlzeiten und 1 Gewichtsmessungen.",
                 within=question)
        # Both buttons lie inside the dialog, however long the action's text.
        frame = extents(question)
        for name in ("Abbrechen", "Daten auf diesem Gerät ersetzen"):
            box = extents(app.find(name, "push button", within=question))
            self.assertTrue(frame.x <= box.x and box.x + box.width <= frame.x + frame.width
                            and frame.y <= box.y and box.y + box.height <= frame.y + frame.height,
                            f"“{name}” {box} outside the dialog {frame}")
        app.click(app.find("Daten auf diesem Gerät ersetzen", "push button", within=question))
        app.wait_gone("Sicherung laden?", "dialog")
        app.wait_for_diary(lambda d: d == saved, "the restored diary file")
        app.find("Gewicht laut Verlauf", description="78,5 kg")

        app.click(app.tab("Mein Tag"))
        app.find("Haferbrei", "label")
        app.find("2.800 kcal bis zum Tagesziel", "label")


if __name__ == "__main__":
    kkdrive.main()
