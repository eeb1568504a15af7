"""How the screens are laid out and what they tell a screen reader: names of entry rows,
disabled controls, long names on two lines, the tapped row staying under the finger and one
centred column on a wide window."""

import kkdrive
from kkdrive import extents, has_state

LONG_NAME = "Haferbrei mit Apfel, Zimt, gerösteten Haselnüssen und einem Klecks Joghurt"


class Layout(kkdrive.AppTestCase):
    def start_day(self):
        # Four planned entries, one per meal; the first three carry nutrients.
        app = self.start(diary="day-layout.json")
        app.find(LONG_NAME, "label")
        return app

    def resize(self, app, width, height=900):
        [window] = app.windows()
        app.session.xdotool("windowsize", "--sync", window, width, height)
        frame = app.find("Kostkladde", "frame")
        app.wait_until(lambda: extents(frame).width == width, f"the window {width} px wide")
        return extents(frame)

    def test_entry_rows_are_named_as_they_read(self):
        app = self.start_day()
        row = app.find(f"{LONG_NAME}, 1 Portion, 350 kcal, geplant", "list item")
        app.click(app.beside("Als gegessen markieren", "push button", row))
        app.find(f"{LONG_NAME}, 1 Portion, 350 kcal, gegessen", "list item")
        # Without an amount the row says no empty part.
        app.scroll_to("Apfel, 80 kcal, geplant", "list item")

    def test_long_entry_name_takes_two_lines(self):
        app = self.start_day()
        name = app.find(LONG_NAME, "label")
        amount = app.find("1 Portion", "label")
        # Two lines of the name above its amount, and the name ends inside the row.
        line = extents(amount).height
        self.assertGreaterEqual(extents(name).height, 2 * line - 2)
        row = name.get_parent()
        self.assertLessEqual(extents(name).x + extents(name).width,
                             extents(row).x + extents(row).width)

    def test_first_tick_keeps_the_tapped_row_in_place(self):
        app = self.start_day()
        self.assertEqual(app.all("Nährwerte gegessen", "label"), [])
        name = app.find("Linsensuppe", "label")
        before = extents(name).y
        app.click(app.beside("Als gegessen markieren", "push button", name))
        app.beside("Als geplant markieren", "push button", name)
        app.wait_until(lambda: app.all("Nährwerte gegessen", "label", showing=False),
                       "the eaten nutrients in the summary")
        app.wait_until(lambda: extents(name).y == before,
                       f"the ticked row at y {before} (it is at {extents(name).y})")

    def test_disabled_controls_say_so(self):
        app = self.start_day()
        app.press("Mahlzeit hinzufügen")
        app.press("Produkt", "push button")
        # No code typed: nothing to search for.
        search = app.find("Produkt suchen", "push button")
        self.assertFalse(has_state(search, "enabled"))
        self.assertFalse(has_state(search, "sensitive"))
        app.type_into(app.find("Barcode eingeben", "text"), "4000417025005")
        app.wait_until(lambda: has_state(search, "enabled") and has_state(search, "sensitive"),
                       "“Produkt suchen” enabled once a code is typed")

    def test_hidden_controls_are_not_in_the_tree(self):
        app = self.start_day()
        # On today's date "Zu heute" is not drawn: it is not in the tree at all.
        self.assertEqual(app.all("Zu heute", showing=False), [])
        # Nor the summary's parts that wait for a goal or eaten nutrients, the other tabs'
        # screens and the closed sheets.
        self.assertEqual(app.all("Tagesziel", showing=False), [])
        self.assertEqual(app.all("Nährwerte gegessen", showing=False), [])
        self.assertEqual(app.all("Schon gegessen", showing=False), [])
        self.assertEqual([p for p in app.all(role="layered pane", showing=False)
                          if not has_state(p, "visible")], [])

    def test_wide_window_centres_one_column(self):
        app = self.start_day()
        window = self.resize(app, 1280)
        row = app.find(LONG_NAME, "label").get_parent()
        box = extents(row)
        self.assertLessEqual(box.width, 640)
        middle = window.x + window.width // 2
        self.assertLessEqual(abs(box.x + box.width // 2 - middle), 2)
        # The tab bar spans the window.
        [bar] = app.all(role="page tab list")
        self.assertEqual(extents(bar).width, window.width)

        # A sheet is the same column.
        app.click(app.all("Mahlzeit hinzufügen", "push button")[0])
        app.find("Schon gegessen", "list item")
        cancel = app.find("Abbrechen", "push button")
        self.assertGreaterEqual(extents(cancel).x, middle - 320)

        # Back at phone width the rows take the width again.
        app.click(cancel)
        app.wait_gone("Schon gegessen", "list item")
        window = self.resize(app, 400)
        app.wait_until(lambda: extents(row).width >= 400 - 40, "the row as wide as the phone")


if __name__ == "__main__":
    kkdrive.main()
