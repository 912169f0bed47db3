#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kw::heuristics {

using json = nlohmann::json;

// One recipe read from a page or a pasted text, shaped as the "recipe" object that saving a
// recipe accepts:
//   title, description, source_url, source_host, image_url, yield_text, servings,
//   prep_min, cook_min, total_min, notes            (absent values are null)
//   ingredients  [{raw, item, qty, qty_high, unit, note, section}]
//   steps        [{text, section}]
//   tags         [text]   (saving reads tags beside the recipe, not inside it)
//   extra        {author?, nutrition?, rating?}   (what the page said; nutrition keeps
//                                                  schema.org's keys, as estimating reads them)
// Texts are within the caps saving enforces, so the record can be saved as it is.
struct Extracted {
    json recipe;
    std::string via;                 // "jsonld", "microdata", "readable", "text" or "parts"
    std::vector<std::string> notes;  // what could not be read, for the server's log
};

// Reads a recipe page. Tries schema.org JSON-LD, then microdata, then headings with lists.
// Nothing when the page holds no recipe; never throws. url is the page's own address: it
// becomes the source and resolves relative picture addresses.
std::optional<Extracted> extractFromHtml(std::string_view html, const std::string& url);

// Reads a recipe typed or pasted as plain text. Nothing when no recipe can be made out.
std::optional<Extracted> extractFromText(std::string_view text);

// Minutes in an ISO-8601 duration ("PT1H30M", "P0DT45M"); nothing for a malformed or zero one.
std::optional<int> isoDurationMinutes(std::string_view text);

// Minutes in a written duration ("1 hour 30 mins", "45 min", "1h30"); the whole text must be one.
std::optional<int> writtenDurationMinutes(std::string_view text);

// Reads one schema.org Recipe object as an export holds it (no page around it). Nothing when it
// has no title or neither ingredients nor steps; never throws. url becomes the source.
std::optional<Extracted> extractFromRecipeJson(const json& schemaOrgRecipe, const std::string& url);

// A recipe an export already keeps in separate fields.
struct RecipeParts {
    std::string title;
    std::vector<std::string> ingredients;  // one line each; a text of several lines is split
    std::vector<std::string> steps;        // likewise; "For the sauce:" heads the lines below it
    std::optional<std::string> description, notes, yieldText, sourceUrl, imageUrl;
    std::optional<int> prepMin, cookMin, totalMin;
    std::vector<std::string> tags;
    json extra = json::object();  // {author?, rating?}, as the record keeps them
};

// The same record extractFromHtml gives, built from parts (via "parts"): texts are cleaned,
// made valid UTF-8 and kept within the caps. Nothing without a title or without any ingredient
// or step; never throws.
std::optional<Extracted> extractFromParts(const RecipeParts& parts);

// Valid UTF-8 from bytes of unknown encoding: stray bytes are read as Windows-1252, NULs dropped.
std::string validUtf8(std::string_view bytes);

// The line cleaning the readers use, shared with the clean-up rules.
std::string decodeHtmlEntities(std::string_view s);
// Runs of white space (no-break and thin spaces too) as one space, trimmed.
std::string collapseSpaces(std::string_view s);
// Without the list marks people and pages put before lines ("-", "*", "•", check boxes).
std::string stripListMarker(std::string s);
// One text of instructions as steps when it holds "1. … 2. …" or "Step 1 … Step 2 …", without
// the numbers; otherwise the text itself.
std::vector<std::string> splitNumberedSteps(const std::string& line);
// "For the dough:" on a line of its own heads the lines below it.
bool isSubHeadingLine(const std::string& raw);
// Every duration written in a running text ("10 minutes", "1½ hours", "10-12 min"), in whole
// minutes; a range counts its upper end. Seconds are left out.
std::vector<int> durationsInText(std::string_view text);

}  // namespace kw::heuristics
