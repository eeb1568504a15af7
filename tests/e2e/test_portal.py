"""Where the session has a desktop portal with a file chooser, "Daten sichern" asks it (Qt's
portal theme) instead of showing the app's own chooser, and writes the file it answers."""

import json
import os
import subprocess
import sys

import kkdrive

HERE = os.path.dirname(os.path.abspath(__file__))


class Portal(kkdrive.AppTestCase):
    def test_backup_through_the_portal(self):
        session = kkdrive.session()
        log = os.path.join(session.directory, "portal.log")
        answer = os.path.join(session.directory, "Vom Portal.json")
        portal = subprocess.Popen([sys.executable, os.path.join(HERE, "fakeportal.py"), log,
                                   "file://" + answer.replace(" ", "%20")], env=session.env)
        self.addCleanup(portal.wait)
        self.addCleanup(portal.terminate)

        def calls():
            if not os.path.exists(log):
                return []
            with open(log, encoding="utf-8") as stream:
                return [json.loads(line) for line in stream]
        kkdrive.wait_until(lambda: calls(), "the portal on the session bus")

        app = self.start(diary="two-entries.json")
        app.click(app.tab("Profil"))
        app.find("Mein Profil", "heading")
        app.click(app.scroll_to("Daten sichern", "push button"))
        app.wait_until(lambda: os.path.exists(answer), "the file the portal chose")
        open(log + ".stop", "w").close()
        app.find("Sicherung gespeichert.", "alert")
        with open(answer, "rb") as stream:
            self.assertEqual(json.load(stream), app.diary())

        asked = [c for c in calls() if c.get("method")]
        self.assertEqual(asked[0]["method"], "SaveFile")
        self.assertEqual(asked[0]["title"], "Daten sichern")
        self.assertEqual(asked[0]["current_name"], "Kostkladde-2024-03-05.json")
        self.assertEqual(asked[0]["current_folder"], app.home)
        self.assertEqual(asked[0]["accept_label"], "Speichern")
        # The app's own chooser stayed closed.
        self.assertEqual(app.all("Dateiname", "text", showing=False), [])


if __name__ == "__main__":
    kkdrive.main()
