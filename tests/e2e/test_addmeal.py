"""Adding a meal: from a recipe with a number of portions, and from a product typed by hand;
with an unreadable diary the sheet stays open and says why."""

import os
import struct
import zlib

import kkdrive

RESTORE_FIRST = "Lade zuerst eine Sicherung, um das Tagebuch wiederherzustellen."


def blank_png(path, width=200, height=120):
    """A white picture: a photo without any table on it."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + b"\xff" * width * 3 for _ in range(height))
    with open(path, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n"
                     + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class AddMeal(kkdrive.AppTestCase):
    def open_sheet(self, app, meal_index):
        """Presses "Mahlzeit hinzufügen" of the meal section at `meal_index` (meal order)."""
        buttons = app.wait_until(
            lambda: (lambda found: found if len(found) == 4 else None)(
                app.all("Mahlzeit hinzufügen", "push button")),
            "the four “Mahlzeit hinzufügen” buttons")
        app.click(buttons[meal_index])
        return app.find("Schon gegessen", "list item")

    def choose(self, app, picker, choice):
        """Opens a list picker and taps one of its choices."""
        app.choose(picker, choice)

    def test_recipe_with_portions_lands_on_the_day_and_in_the_file(self):
        app = self.start()  # no diary file yet: the sample recipes
        self.open_sheet(app, 1)
        app.find("Mahlzeit", "list item", description="Mittagessen")

        self.choose(app, "Rezept", "Rote Linsensuppe")
        app.type_into(app.find("Portionen", "text"), "1,5")
        app.find("Kalorien", "label")
        app.press("Zum Essensplan hinzufügen")

        app.wait_gone("Schon gegessen", "list item")
        app.find("Rote Linsensuppe", "label")
        app.find("1,5 Portionen", "label")
        document = app.wait_for_diary(lambda d: d["entries"] and d, "the entry in the file")
        [entry] = document["entries"]
        self.assertEqual(entry["name"], "Rote Linsensuppe")
        self.assertEqual(entry["meal"], "lunch")
        self.assertEqual(entry["date"], "2024-03-05")
        self.assertEqual(entry["detail"], "1,5 Portionen")
        self.assertEqual(entry["quantity"], {"amount": 1.5, "unit": "portions"})
        self.assertIs(entry["eaten"], False)
        self.assertEqual(app.stderr(), "")

    def test_product_typed_by_hand(self):
        app = self.start()
        self.open_sheet(app, 0)
        app.press("Produkt", "push button")
        app.type_into(app.find("Produktname", "text"), "Apfelsaft")
        app.type_into(app.find("kcal pro 100 g oder ml", "text"), "40")
        app.type_into(app.scroll_to("Menge", "text"), "250")
        energy = app.scroll_to("Kalorien für diese Menge", "filler")
        app.find("100 kcal", "label", within=energy)
        app.click(app.scroll_to("Übernehmen", "push button"))

        app.wait_gone("Schon gegessen", "list item")
        app.find("Apfelsaft", "label")
        document = app.wait_for_diary(lambda d: d["entries"] and d, "the entry in the file")
        [entry] = document["entries"]
        self.assertEqual(entry["name"], "Apfelsaft")
        self.assertEqual(entry["meal"], "breakfast")
        self.assertEqual(entry["kcal"], 100)
        self.assertEqual(entry["quantity"], {"amount": 250, "unit": "g"})
        self.assertEqual(entry["source"], "Manuell")
        self.assertEqual(app.stderr(), "")

    def test_photo_picked_from_a_file_is_read(self):
        app = self.start()
        blank_png(os.path.join(app.home, "Etikett.png"))
        self.open_sheet(app, 0)
        app.press("Produkt", "push button")
        app.press("Foto auswählen")
        # The file dialog opens in the app's working folder.
        dialog = app.find("Foto auswählen", "dialog")
        app.click(app.find("Etikett.png", "label", within=dialog))
        app.click(app.find("Öffnen", "push button", within=dialog))
        app.wait_gone("Foto auswählen", "dialog")
        app.find("Keine eindeutigen Werte erkannt. Fotografiere die Tabelle näher und bei "
                 "gutem Licht.", "label")
        self.assertEqual(app.stderr(), "")

    def test_scanner_without_camera_leads_to_typing_the_product(self):
        app = self.start()
        app.press("Produkt scannen")
        app.find("Barcode scannen", "heading")
        # No camera here: the sheet says so and offers typing the code.
        app.find("Erneut versuchen", "push button")
        manual = app.all("Barcode eingeben", "push button")
        self.assertEqual(len(manual), 2)  # in the title bar and under the message
        app.click(manual[-1])
        # Once the scanner has gone, the add-meal sheet opens for a product among the snacks.
        app.wait_gone("Barcode scannen", "heading")
        app.find("Mahlzeit", "list item", description="Snacks")
        app.find("Produktname", "text")
        self.assertEqual(app.stderr(), "")

    def test_unreadable_diary_keeps_the_sheet_open(self):
        original = self.fixture_bytes("damaged.json")
        app = self.start(diary="damaged.json")
        app.click(app.find("OK", "push button", within=app.find("Kostkladde", "dialog")))
        app.wait_gone("Kostkladde", "dialog")

        self.open_sheet(app, 1)
        self.choose(app, "Rezept", "Rote Linsensuppe")
        app.press("Zum Essensplan hinzufügen")
        app.dismiss_alert(RESTORE_FIRST)
        # Still open with its input.
        app.find("Zum Essensplan hinzufügen", "push button")
        app.find("Rezept", "list item", description="Rote Linsensuppe")

        app.stop()
        with open(app.diary_file, "rb") as stream:
            self.assertEqual(stream.read(), original)


if __name__ == "__main__":
    kkdrive.main()
