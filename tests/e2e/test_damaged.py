"""A diary file that cannot be read: the app says so, shows the sample data and leaves the
file alone."""

import kkdrive

UNREADABLE = ("Deine gespeicherten Daten konnten nicht gelesen werden. Lade eine gültige "
              "Sicherung, um sie zu ersetzen.")


class Damaged(kkdrive.AppTestCase):
    def test_unreadable_diary_is_reported_and_left_untouched(self):
        original = self.fixture_bytes("damaged.json")
        app = self.start(diary="damaged.json")

        alert = app.find("Kostkladde", "dialog")
        app.find("Kostkladde", description=UNREADABLE, within=alert)
        app.click(app.find("OK", "push button", within=alert))
        app.wait_gone("Kostkladde", "dialog")

        # The sample data in place of the diary: no entries today. (An edit refused in this
        # state is shown by test_addmeal.py.)
        app.find("0 kcal eingeplant", "label")
        self.assertEqual(app.all("Als gegessen markieren"), [])

        app.stop()
        with open(app.diary_file, "rb") as stream:
            self.assertEqual(stream.read(), original)


if __name__ == "__main__":
    kkdrive.main()
