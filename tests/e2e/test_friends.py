"""The friends tab and the send sheet against the real friends service: Anna (the app) sets up
her profile and shows her code, asks Ben for friendship by his typed code, Ben (a second
client driven by this test over the same HTTPS interface) accepts, Anna sends him a recipe
from the recipe detail and takes one of his into her recipes, which lands in her diary file.

The app is the build with the service's address and certificate among its resources
(KK_APP), the service the real program (KK_SERVICE) with that certificate."""

import http.client
import json
import os
import re
import secrets
import shutil
import ssl
import subprocess
import tempfile

import kkdrive

FILES = os.environ.get("KK_FRIENDS_FILES", "")
PORT = int(os.environ.get("KK_FRIENDS_PORT", "18443"))

SOUP = {
    "format": "kostkladde-recipe",
    "version": 1,
    "recipe": {
        "name": "Bens Bohneneintopf",
        "tag": "Mittagessen",
        "time": 40,
        "servings": 2,
        "ingredients": [{"amount": 400, "kcal": 350, "name": "Weiße Bohnen", "unit": "g"}],
        "steps": "Alles kochen.",
    },
}


class Phone:
    """Another person's client: one keep-alive HTTPS connection to the service."""

    def __init__(self):
        context = ssl.create_default_context(
            cafile=os.path.join(FILES, "friends-certificate.pem"))
        self.key = secrets.token_hex(32)
        self.connection = http.client.HTTPSConnection("127.0.0.1", PORT, context=context,
                                                      timeout=30)

    def call(self, method, path, body=None):
        headers = {"Authorization": "Bearer " + self.key}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        self.connection.request(method, path, body=data, headers=headers)
        answer = self.connection.getresponse()
        text = answer.read()
        if answer.status // 100 != 2:
            raise AssertionError(f"{method} {path}: {answer.status} {text!r}")
        return json.loads(text) if text else None

    def state(self):
        return self.call("GET", "/v1/state")


class Friends(kkdrive.AppTestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="kk-e2e-friends.")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.service = subprocess.Popen(
            [os.environ["KK_SERVICE"], "--listen", f"127.0.0.1:{PORT}",
             "--directory", self.directory,
             "--certificate", os.path.join(FILES, "friends-certificate.pem"),
             "--key", os.path.join(FILES, "friends-key.pem")],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_service)
        for line in self.service.stdout:
            if line.startswith("Adresse für die App:"):
                break
        else:
            self.fail("the friends service did not start")

    def stop_service(self):
        self.service.terminate()
        self.service.wait(timeout=30)

    def refresh_until(self, app, name):
        """Shows the friends tab again, which loads the state, until `name` shows. A load
        asked for while the previous operation still runs is skipped, so it is asked again."""
        def probe():
            app.click(app.tab("Rezepte"))
            app.click(app.tab("Freunde"))
            try:
                return app.scroll_to(name, "label", timeout=5)
            except kkdrive.WaitTimeout:
                return None
        return app.wait_until(probe, f"“{name}” on the friends tab")

    def test_befriend_send_and_take_over(self):
        app = self.start()
        app.click(app.tab("Freunde"))
        app.type_into(app.find("Anzeigename", "text"), "Anna")
        app.press("Profil anlegen")

        # Her code as text and as a QR image.
        app.find("Dein Freundescode", "heading")
        app.wait_until(
            lambda: next((a.get_name() for a in app.all()
                          if re.fullmatch(r"KK-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}",
                                          a.get_name() or "")), None),
            "Anna's friend code in its display form")
        app.find("QR-Code zum Hinzufügen als Freund")
        app.find("Keine offenen Anfragen.", "label")
        app.find("Noch keine bestätigten Freunde.", "label")

        ben = Phone()
        ben.call("POST", "/v1/profile", {"name": "Ben"})
        ben_code = ben.state()["me"]["code"]
        display = f"KK-{ben_code[0:4]}-{ben_code[4:8]}-{ben_code[8:12]}"
        app.type_into(app.find("Freundescode eingeben", "text"), display)
        app.click(app.scroll_to("Anfrage senden", "push button"))
        app.scroll_to("Freundesanfrage verschickt.", "label")

        # Ben accepts; Anna sees him among her friends once the tab loads again.
        requests = ben.state()["requests"]
        self.assertEqual([r["name"] for r in requests], ["Anna"])
        ben.call("POST", f"/v1/requests/{requests[0]['id']}/accept")
        anna = ben.state()["friends"][0]
        self.assertEqual(anna["name"], "Anna")
        self.refresh_until(app, "Ben")

        # A recipe from the recipe detail goes to Ben.
        app.click(app.tab("Rezepte"))
        app.click(app.find("Rote Linsensuppe", "label"))
        app.click(app.scroll_to("An Freunde senden", "push button"))
        app.find("Rezept an Freunde", "heading")
        # The sheet loads the friends again as it opens; until then its list takes no taps.
        def send():
            if not app.all("Rezept an Freunde", "heading"):
                return True
            buttons = app.all("Ben", "push button")
            if buttons:
                app.click(buttons[0])
            return False
        app.wait_until(send, "the send sheet to close after sending")
        # The confirmation outlives the sheet: a notice over the recipe.
        app.find("Rezept an Ben verschickt.", "alert")
        inbox = ben.state()["inbox"]
        self.assertEqual([(i["sender"], i["name"]) for i in inbox], [("Anna", "Rote Linsensuppe")])
        app.press("Zurück")

        # Ben sends one back; Anna takes it into her recipes.
        ben.call("POST", "/v1/inbox", {"id": "e2e-1", "recipient": anna["id"], "recipe": SOUP})
        self.refresh_until(app, "Bens Bohneneintopf")
        app.find("Von Ben", "label")
        app.click(app.scroll_to("In meine Rezepte übernehmen", "push button"))
        app.scroll_to("Rezept in deiner Sammlung gespeichert.", "label")
        app.scroll_to("Noch keine Rezepte empfangen.", "label")

        document = app.wait_for_diary(
            lambda d: next((r for r in d["recipes"] if r["name"] == "Bens Bohneneintopf"), None),
            "the received recipe in the diary file")
        self.assertTrue(document["id"].startswith("shared-"))
        self.assertEqual(document["ingredients"][0]["name"], "Weiße Bohnen")

        app.click(app.tab("Rezepte"))
        app.find("Bens Bohneneintopf", "label")


if __name__ == "__main__":
    kkdrive.main()
