#pragma once

// What the barcode scanner looks for: retail barcodes of packaged products, or the QR code of
// a friend code. (`friend` is a C++ keyword, hence `friendCode`.)
enum class ScanMode { product, friendCode };
