"""A diary file that cannot be read: the app says so, shows the sample data and leaves the
file alone; a backup restored through "Daten laden" takes its place."""

import json
import os
import shutil

import kkdrive

UNREADABLE = ("Deine gespeicherten Daten konnten nicht gelesen werden. Lade eine gültige "
              "Sicherung, um sie zu ersetzen.")
TOO_LARGE = ("Deine gespeicherten Daten konnten nicht gelesen werden: Die Datei ist zu groß. "
             "Lade eine gültige Sicherung, um sie zu ersetzen.")
HUGE = 3 * 1024 ** 3


class Damaged(kkdrive.AppTestCase):
    def test_unreadable_diary_is_reported_and_left_untouched(self):
        original = self.fixture_bytes("damaged.json")
        app = self.start(diary="damaged.json")

        app.dismiss_alert(UNREADABLE)

        # The sample data in place of the diary: no entries today. (An edit refused in this
        # state is shown by test_addmeal.py.)
        app.find("0 kcal eingeplant", "label")
        self.assertEqual(app.all("Als gegessen markieren"), [])

        app.stop()
        with open(app.diary_file, "rb") as stream:
            self.assertEqual(stream.read(), original)

    def test_huge_diary_is_refused_unread_and_a_backup_replaces_it(self):
        # A sparse 3 GiB diary file: larger than any backup that can be restored, it is not
        # read at all, and the app starts at once in the unreadable state.
        def prepare(app):
            os.makedirs(os.path.dirname(app.diary_file), mode=0o700)
            with open(app.diary_file, "wb") as stream:
                stream.truncate(HUGE)
            documents = os.path.join(app.home, "Documents")
            os.makedirs(documents)
            shutil.copyfile(os.path.join(kkdrive.DATA, "two-entries.json"),
                            os.path.join(documents, "Kostkladde-2024-03-05.json"))
        app = self.start(prepare=prepare)

        app.dismiss_alert(TOO_LARGE)
        self.assertEqual(os.stat(app.diary_file).st_size, HUGE)
        self.assertEqual(os.stat(app.diary_file).st_blocks, 0)  # nothing was written into it

        app.open_backup("Kostkladde-2024-03-05.json")
        question = app.find("Sicherung laden?", "dialog")
        app.click(app.find("Daten auf diesem Gerät ersetzen", "push button", within=question))
        app.wait_gone("Sicherung laden?", "dialog")
        backup = json.loads(self.fixture_bytes("two-entries.json"))
        app.wait_for_diary(lambda d: d == backup, "the restored diary file")
        app.click(app.tab("Mein Tag"))
        app.find("Haferbrei", "label")


if __name__ == "__main__":
    kkdrive.main()
