"""Keyboard use: a person without a pointer adds a recipe meal with Tab, the arrow keys, Space
and Enter; Tab leaves the preparation text; the focused control is scrolled into view on a
long page; Enter and Space press a focused button; Enter in a sheet's last field confirms it.
After the start only keys are pressed, except on the tab bar (its buttons offer the
accessibility bus no press)."""

import kkdrive
from kkdrive import extents, has_state, text_of

# More Tab presses than any screen has controls: a control not reached by then is skipped.
MOST_TABS = 60


class Keyboard(kkdrive.AppTestCase):
    def start(self, diary=None):
        app = super().start(diary=diary)
        # The window takes the keyboard, as a window manager gives it to a new window.
        for window in app.windows():
            app.session.xdotool("windowfocus", "--sync", window, check=False)
        return app

    def focused(self):
        """The innermost showing object with the keyboard focus (its scopes have it too)."""
        self.app.root.clear_cache()
        found = None
        for accessible in kkdrive._walk(self.app.root, visible_only=True):
            if has_state(accessible, "focused"):
                found = accessible
        return found

    def wait_focus(self, name, role=None, description=None):
        def probe():
            item = self.focused()
            if item is None or item.get_name() != name:
                return None
            if role is not None and item.get_role_name() != role:
                return None
            if description is not None and item.get_description() != description:
                return None
            return item
        return self.app.wait_until(probe, f"the focus on {role or 'object'} “{name}”"
                                   + (f" saying “{description}”" if description else ""))

    def tab_to(self, name, role=None, key="Tab"):
        """Presses Tab until the focus is on the object with this name and role; fails when
        the Tab order does not reach it."""
        wanted = lambda item: item is not None and item.get_name() == name and \
            (role is None or item.get_role_name() == role)
        for _ in range(MOST_TABS):
            before = self.focused()
            if wanted(before):
                return before
            self.app.key(key)
            self.app.wait_until(lambda: not _same(self.focused(), before),
                                f"the focus to move on from “{before and before.get_name()}”")
        self.fail(f"{key} never reached {role or 'object'} “{name}”; "
                  f"the focus is on “{self.focused() and self.focused().get_name()}”")

    def choose_by_keys(self, picker, opened_on, choice):
        """Opens the list picker `picker` with Enter, where the focus is on `opened_on`, moves
        down to `choice`, takes it with Enter and waits for the focus back on the picker."""
        self.tab_to(picker, "list item")
        self.app.key("Return")
        self.wait_focus(opened_on, "list item")
        self.tab_to(choice, "list item", key="Down")
        self.app.key("Return")
        self.wait_focus(picker, "list item", description=choice)

    def visible_area(self):
        """The part of the window that shows content: above the tab bar, or all of it under a
        sheet."""
        window = extents(self.app.find("Kostkladde", "frame"))
        sheets = [sheet for sheet in self.app.all(role="dialog")
                  if extents(sheet).height == window.height]
        bars = [] if sheets else self.app.all(role="page tab list")
        bottom = min([window.y + window.height] + [extents(bar).y for bar in bars])
        return window.y, bottom

    def assert_shown(self, item):
        box = extents(item)
        top, bottom = self.visible_area()
        self.assertTrue(has_state(item, "showing"), f"“{item.get_name()}” is not showing")
        self.assertGreaterEqual(box.y, top, f"“{item.get_name()}” {box} starts above the view")
        self.assertLessEqual(box.y + box.height, bottom,
                             f"“{item.get_name()}” {box} ends below the view (at {bottom})")

    def test_recipe_meal_added_with_the_keyboard_alone(self):
        app = self.start()  # no diary yet: the sample recipes
        self.tab_to("Mahlzeit hinzufügen", "push button")  # the breakfast's
        app.key("Return")
        app.find("Schon gegessen", "list item")

        # Datum: Enter opens the month with the chosen day focused; a day later is chosen.
        self.tab_to("Datum", "list item")
        app.key("Return")
        self.wait_focus("Di., 5. März 2024", "push button")
        app.key("Right")
        self.wait_focus("Mi., 6. März 2024", "push button")
        app.key("Return")
        self.wait_focus("Datum", "list item", description="Mi., 6. März 2024")

        # Mahlzeit: the choices open on the chosen meal; Down and Enter take lunch.
        self.choose_by_keys("Mahlzeit", "Frühstück", "Mittagessen")

        # Space switches "Schon gegessen" on.
        eaten = self.tab_to("Schon gegessen", "list item")
        app.key("space")
        app.wait_until(lambda: has_state(eaten, "checked"), "“Schon gegessen” switched on")

        # Rezept: the segments, then the picker, whose choices open on "Auswählen".
        self.tab_to("Rezept", "push button")
        self.tab_to("Produkt", "push button")
        self.choose_by_keys("Rezept", "Auswählen", "Rote Linsensuppe")

        app.type_over(self.tab_to("Portionen", "text"), "2")
        app.find("Kalorien", "label")
        button = self.tab_to("Zum Essensplan hinzufügen", "push button")
        self.assert_shown(button)
        app.key("Return")

        app.wait_gone("Schon gegessen", "list item")
        document = app.wait_for_diary(lambda d: d["entries"] and d, "the entry in the file")
        [entry] = document["entries"]
        self.assertEqual(entry["name"], "Rote Linsensuppe")
        self.assertEqual(entry["date"], "2024-03-06")
        self.assertEqual(entry["meal"], "lunch")
        self.assertIs(entry["eaten"], True)
        self.assertEqual(entry["quantity"], {"amount": 2, "unit": "portions"})
        self.assertEqual(app.stderr(), "")

    def test_tab_leaves_the_preparation_text(self):
        app = self.start()
        app.click(app.tab("Rezepte"))
        app.find("Rezept erstellen", "push button")
        self.tab_to("Rezept erstellen", "push button")
        app.key("space")
        app.find("Neues Rezept", "heading")

        steps = self.tab_to("Zubereitung", "text")
        self.assert_shown(steps)
        app.session.xdotool("type", "--delay", "40", "--", "Kochen")
        app.wait_until(lambda: text_of(steps) == "Kochen", "the preparation “Kochen”")
        app.key("Tab")
        app.wait_until(lambda: not has_state(steps, "focused"), "the focus to leave “Zubereitung”")
        self.assertEqual(text_of(steps), "Kochen")
        # Shift+Tab comes back into the text, which still holds no tab.
        app.key("shift+Tab")
        self.wait_focus("Zubereitung", "text")
        app.key("Tab")
        app.wait_until(lambda: not has_state(steps, "focused"), "the focus to leave again")
        self.assertEqual(text_of(steps), "Kochen")
        self.assertEqual(app.stderr(), "")

    def tab_round(self):
        """Presses Tab once round the Tab order of the shown page (the tab bar's buttons left
        out) and checks that every control it reaches shows whole inside the window; returns
        their names."""
        seen = []
        first = None
        _, tab_bar = self.visible_area()
        for _ in range(MOST_TABS):
            before = self.focused()
            self.app.key("Tab")
            item = self.app.wait_until(
                lambda: (lambda now: now if not _same(now, before) else None)(self.focused()),
                "the focus to move")
            if extents(item).y >= tab_bar:  # the tab bar's buttons
                if seen:
                    break
                continue
            if first is not None and _same(item, first):
                break
            first = first or item
            seen.append(item.get_name())
            self.assert_shown(item)
        return seen

    def test_focused_control_is_scrolled_into_view(self):
        app = self.start(diary="yesterday-and-plan.json")
        # The day page is longer than the window: its last "Mahlzeit hinzufügen" starts
        # behind the tab bar.
        seen = self.tab_round()
        self.assertEqual(seen.count("Mahlzeit hinzufügen"), 4, seen)

        app.click(app.tab("Profil"))
        app.find("Mein Profil", "heading")
        seen = self.tab_round()
        for name in ("Geschlecht für die Formel", "Aktivität", "Gewichtsziel",
                     "Gewichtsverlauf und Zielgewicht", "Daten sichern", "Daten laden"):
            self.assertIn(name, seen)
        self.assertEqual(app.stderr(), "")

    def test_enter_and_space_press_the_focused_button(self):
        app = self.start()
        self.tab_to("Einkaufsliste", "push button")
        app.key("Return")
        app.find("Fertig", "push button")
        # Enter on the sheet's focused "Fertig" closes it; the focus comes back to the opener.
        self.tab_to("Fertig", "push button")
        app.key("Return")
        app.wait_gone("Fertig", "push button")
        self.tab_to("Einkaufsliste", "push button")
        app.key("space")
        app.find("Fertig", "push button")
        app.key("Escape")
        app.wait_gone("Fertig", "push button")
        self.assertEqual(app.stderr(), "")

    def test_enter_in_the_last_field_confirms_the_sheet(self):
        app = self.start(diary="yesterday-and-plan.json")
        self.tab_to("Von gestern übernehmen", "push button")
        app.key("Return")
        app.find("Vortag", "heading")
        self.tab_to("Mahlzeit", "list item")
        app.key("Return")
        self.tab_to("Mittagessen · Linsensuppe", "list item", key="Down")
        app.key("Return")
        amount = self.tab_to("Menge in %", "text")
        app.wait_until(lambda: text_of(amount) == "100", "the amount 100")
        app.type_over(amount, "50")
        app.find("Kalorien", description="240 kcal")
        app.key("Return")
        app.wait_gone("Vortag", "heading")
        document = app.wait_for_diary(
            lambda d: any(e["date"] == "2024-03-05" for e in d["entries"]) and d,
            "the entry on today in the file")
        [copy] = [e for e in document["entries"] if e["date"] == "2024-03-05"]
        self.assertEqual(copy["name"], "Linsensuppe")
        self.assertEqual(copy["kcal"], 240)
        self.assertEqual(app.stderr(), "")


def _same(one, other):
    """Whether two accessible objects are the same control (AT-SPI hands out new proxies)."""
    if one is None or other is None:
        return one is other
    return (one.get_name(), one.get_role_name(), str(extents(one))) == \
        (other.get_name(), other.get_role_name(), str(extents(other)))


if __name__ == "__main__":
    kkdrive.main()
