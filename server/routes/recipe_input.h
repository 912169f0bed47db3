#pragma once

#include "core/api.h"
#include "core/page_fetch.h"
#include "store/recipe_store.h"

namespace kw {

// A recipe object as the program and the extractor send it, read and checked for saving. The
// duplicate check needs only the title, link and lines, so the rest is read by completeRecipe.
recipes::NewRecipe readRecipeCore(const json& recipe, const json& tags, const std::optional<std::string>& url);
void completeRecipe(recipes::NewRecipe& rec, const json& recipe, const std::string& mediaBase);

// Fields of a recipe object, checked: minutes and servings below zero read as none; "extra" and
// "nutrition" must be objects; title and notes within their caps (else a 400 that says which).
std::optional<int64_t> minutes(const json& obj, const char* key);
std::optional<double> positiveReal(const json& obj, const char* key);
std::string jsonObjectText(const json& obj, const char* key);
std::optional<std::string> nutritionText(const json& obj);
std::optional<int64_t> totalOf(std::optional<int64_t> total, std::optional<int64_t> prep, std::optional<int64_t> cook);
void checkTextCaps(const json& r);

// How far the server may reach for a household's pages: public sites, plus the private hosts
// its settings name.
fetch::Policy fetchPolicyFor(db::Database& db, int64_t householdId);

}  // namespace kw
