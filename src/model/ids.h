#pragma once

#include <QString>

// A fresh random id in canonical upper-case UUID form (8-4-4-4-12 hexadecimal digits).
QString newId();
