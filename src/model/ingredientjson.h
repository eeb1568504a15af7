#pragma once

#include "jsonreader.h"
#include "jsonwriter.h"
#include "recipe.h"

// The JSON form of one recipe ingredient, as in the diary file, for other documents that
// carry ingredients (recipe files, friends deliveries).

// Reads an ingredient by the rules of the diary format; failures go to `context`.
Ingredient decodeIngredient(simdjson::dom::element value, const JsonPath& path,
                            JsonContext& context);
// Writes an ingredient with its members in ascending order of their names.
void encodeIngredient(JsonWriter& writer, const Ingredient& ingredient);
