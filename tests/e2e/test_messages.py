"""What the app says on a desktop where something is missing or not yet done: no friends
service, no camera, a recipe file picked as a backup, a target weight, an incomplete product."""

import os

import kkdrive

RECIPE_FILE = (b'{"format":"kostkladde-recipe","version":1,"recipe":{"name":"Brot","tag":"",'
               b'"time":60,"servings":10,"ingredients":[{"name":"Mehl","amount":500,"kcal":350}]}}')


class Messages(kkdrive.AppTestCase):
    def test_friends_tab_without_a_service_says_how_one_is_chosen(self):
        app = self.start()
        app.click(app.tab("Freunde"))
        app.find("Der Freunde-Dienst wird eingerichtet.", "label")
        app.find("Welchen Freunde-Dienst die App nutzt, legt ihre Installation fest; in dieser "
                 "ist keiner eingetragen.", "label")

    def test_scanner_on_a_computer_without_camera_says_none_was_found(self):
        app = self.start()
        app.press("Produkt scannen")
        app.find("Barcode scannen", "heading")
        app.find("Auf diesem Gerät wurde keine Kamera gefunden. Gib den Code von Hand ein.",
                 "label")
        self.assertEqual(app.all("Kamera ist nicht verfügbar. Prüfe die Freigabe in den "
                                 "Einstellungen oder gib den Code von Hand ein.", "label"), [])

    def test_recipe_file_picked_as_backup_is_no_backup(self):
        app = self.start(diary="two-entries.json")
        before = app.diary()
        documents = os.path.join(app.home, "Documents")
        os.makedirs(documents, exist_ok=True)
        with open(os.path.join(documents, "Kostkladde-Rezept.json"), "wb") as stream:
            stream.write(RECIPE_FILE)
        app.open_backup("Kostkladde-Rezept.json")
        app.dismiss_alert("Diese Datei ist keine Kostkladde-Sicherung.")
        self.assertEqual(app.diary(), before)

    def test_target_weight_shows_in_german_form(self):
        app = self.start(diary="weights.json")
        app.click(app.tab("Profil"))
        app.click(app.scroll_to("Gewichtsverlauf und Zielgewicht"))
        app.find("Gewichtsverlauf", "heading")
        target = app.scroll_to("Zielgewicht in kg", "text")
        app.type_into(target, "68,5")
        app.click(app.scroll_to("Zielgewicht speichern", "push button"))
        app.wait_for_diary(lambda d: d["profile"]["targetWeight"] == "68.5", "the target")
        # Shown again: the stored 68.5 in the German form.
        app.press("Zurück")
        app.find("Mein Profil", "heading")
        app.click(app.scroll_to("Gewichtsverlauf und Zielgewicht"))
        target = app.scroll_to("Zielgewicht in kg", "text")
        app.wait_until(lambda: kkdrive.text_of(target) == "68,5", "the target 68,5")

    def test_incomplete_product_shows_a_disabled_button_and_what_is_missing(self):
        app = self.start(diary="two-entries.json")
        before = len(app.diary()["entries"])
        app.click(app.all("Mahlzeit hinzufügen", "push button")[0])
        app.press("Produkt", "push button")
        name = app.find("Produktname", "text")
        # The button shows from the start; it names what is missing and takes no tap.
        use = app.scroll_to("Übernehmen", "push button")
        self.assertEqual(use.get_description(), "Gib einen Produktnamen ein.")
        app.find("Gib einen Produktnamen ein.", "label")
        app.click(use)
        app.type_into(name, "Knäckebrot")
        missing_kcal = "Gib die kcal pro 100 g oder ml ein, von 0 bis 1.000."
        app.scroll_to(missing_kcal, "label")
        app.wait_until(lambda: use.get_description() == missing_kcal, "the missing kcal named")
        app.type_into(app.scroll_to("kcal pro 100 g oder ml", "text"), "380")
        use = app.scroll_to("Übernehmen", "push button")
        app.wait_until(lambda: use.get_description() == "", "nothing missing")
        app.wait_gone(missing_kcal, "label")
        self.assertEqual(len(app.diary()["entries"]), before)  # the early tap added nothing
        app.click(use)
        app.wait_for_diary(lambda d: any(e["name"] == "Knäckebrot" for e in d["entries"]),
                           "the product in the file")
        self.assertEqual(len(app.diary()["entries"]), before + 1)

if __name__ == "__main__":
    kkdrive.main()
