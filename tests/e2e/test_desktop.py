"""The app's window as the desktop sees it: the class its desktop entry names, so that a
launcher groups the window with the entry, the app's title and its own icon."""

import configparser
import os
import re
import subprocess

import kkdrive

ENTRY = os.path.join(os.path.dirname(__file__), "..", "..", "packaging",
                     "de.kostkladde.Kostkladde.desktop")


class DesktopWindow(kkdrive.AppTestCase):
    def test_window_matches_the_desktop_entry(self):
        app = self.start(diary="two-entries.json")
        app.find("Mein Tag", "page tab")
        window = app.windows()[0]

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(ENTRY, encoding="utf-8")
        wm_class = entry["Desktop Entry"]["StartupWMClass"]

        def prop(name):
            return subprocess.run(["xprop", "-id", window, name], env=app.session.env,
                                  check=True, capture_output=True, text=True).stdout
        # WM_CLASS(STRING) = "kostkladde", "Kostkladde": the instance, then the class.
        self.assertIn(f'"{wm_class}"', prop("WM_CLASS").split("=", 1)[1].split(",")[-1])
        self.assertEqual(app.session.xdotool("getwindowname", window).strip(), "Kostkladde")
        # The app's own icon, drawn from its SVG once the first frame is up (xprop shows each
        # size as a picture).
        app.wait_until(lambda: re.search(r"Icon \(128 x 128\)", prop("_NET_WM_ICON")),
                       "the window's own icon")
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    kkdrive.main()
