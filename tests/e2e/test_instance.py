"""One app per data directory: a second start shows the running window instead of opening a
second one that would write the same diary."""

import kkdrive


class OneInstance(kkdrive.AppTestCase):
    def test_second_start_brings_the_running_window_forward(self):
        app = self.start(diary="two-entries.json")
        # Another app (its own data) opens over it, as any other window might.
        other = kkdrive.App(kkdrive.session())
        self.addCleanup(other.remove)
        session = app.session
        on_top = lambda: session.stacking()[-1]
        app.wait_until(lambda: on_top() in other.windows(), "the other window on top")

        status, errors = app.start_again()
        self.assertEqual((status, errors), (0, ""))
        app.wait_until(lambda: on_top() in app.windows(), "the running window on top")
        # Still one app on this data: the one that was running, and it still answers.
        self.assertEqual(len([a for a in app.session.desktop if a is not None
                              and a.get_name() == app.root.get_name()]), 2)
        app.press("Als gegessen markieren")
        app.wait_for_diary(lambda d: d["entries"][0]["eaten"], "the tick in the diary file")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
