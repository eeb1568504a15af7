"""The day screen changes the diary: ticking an entry as eaten and deleting one by swiping."""

import kkdrive
from kkdrive import extents


def entry(document, identifier):
    return next((e for e in document["entries"] if e["id"] == identifier), None)


class Day(kkdrive.AppTestCase):
    def start_with_two_entries(self):
        # Haferbrei (E2E-0001, 350 kcal) and Linsensuppe (E2E-0002, 420 kcal), both planned.
        app = self.start(diary="two-entries.json")
        app.find("Haferbrei", "label")
        app.find("Linsensuppe", "label")
        return app

    def eaten_total(self, app):
        """The summary's large kcal text, shown above its caption "Gegessen"."""
        return app.next_to(app.find("Gegessen", "label"), -1).get_name()

    def test_ticking_an_entry_counts_it_and_writes_the_diary(self):
        app = self.start_with_two_entries()
        self.assertEqual(self.eaten_total(app), "0 kcal")

        app.click(app.beside("Als gegessen markieren", "push button", app.find("Haferbrei")))
        app.wait_until(lambda: self.eaten_total(app) == "350 kcal", "the summary “350 kcal”")
        app.beside("Als geplant markieren", "push button", app.find("Haferbrei"))
        app.beside("Als gegessen markieren", "push button", app.find("Linsensuppe"))
        app.wait_for_diary(lambda d: entry(d, "E2E-0001")["eaten"] is True,
                           "Haferbrei eaten in the diary file")
        self.assertIs(entry(app.diary(), "E2E-0002")["eaten"], False)

        # And back.
        app.click(app.beside("Als geplant markieren", "push button", app.find("Haferbrei")))
        app.wait_until(lambda: self.eaten_total(app) == "0 kcal", "the summary “0 kcal”")
        app.wait_for_diary(lambda d: entry(d, "E2E-0001")["eaten"] is False,
                           "Haferbrei planned again in the diary file")
        self.assertEqual(app.stderr(), "")

    def test_swiping_a_row_left_deletes_it(self):
        app = self.start_with_two_entries()
        row = app.find("Linsensuppe", "label").get_parent()
        self.assertEqual(row.get_role_name(), "list item")
        app.drag(row, -200)
        # The row's content slides aside and uncovers the action behind it.
        delete = app.find("Löschen", "push button", within=row)
        app.wait_until(
            lambda: all(extents(c).x + extents(c).width <= extents(delete).x
                        for c in app.all(within=row)[1:] if c.get_name() != "Löschen"),
            "the row to uncover “Löschen”")
        app.click(delete)
        app.wait_gone("Linsensuppe", "label")
        app.find("350 kcal eingeplant", "label")
        app.find("Haferbrei", "label")
        document = app.wait_for_diary(lambda d: entry(d, "E2E-0002") is None and d,
                                      "Linsensuppe gone from the diary file")
        self.assertEqual([e["name"] for e in document["entries"]], ["Haferbrei"])
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
