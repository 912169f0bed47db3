#pragma once

#include <string>
#include <vector>

namespace kw::heuristics {

// Lower-case words with punctuation dropped and simple English plurals made singular:
// "Ripe Tomatoes," -> {"ripe", "tomato"}.
std::vector<std::string> nameWords(const std::string& text);
std::string singular(const std::string& word);

// True when every word of the pantry name appears in the ingredient's name or the other way
// round ("chicken thighs" covers "boneless chicken thighs"; "plain flour" covers "flour").
bool namesMatch(const std::string& ingredient, const std::string& pantryName);

// Ingredients that every kitchen has on tap and nobody keeps in a pantry list.
bool isFreeIngredient(const std::string& ingredient);

// A recognised word without the specks and rules that OCR reads as punctuation around it.
std::string stripEdgeJunk(const std::string& word);

}  // namespace kw::heuristics
