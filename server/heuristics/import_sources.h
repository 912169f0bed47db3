#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kw::heuristics {

using json = nlohmann::json;

// One recipe, or one address of a recipe page, found in an uploaded file.
struct ImportEntry {
    std::string kind;                 // "link" (to be fetched later) or "recipe" (full data here)
    std::optional<std::string> url;   // http(s) address, trimmed
    std::optional<std::string> title;
    std::vector<std::string> tags;    // the source's categories / collection headings
    json recipe;                      // kind "recipe": the recipe object (same shape as extractFromHtml's); null for links
};

struct ImportSource {
    std::string format;                 // "pdf", "paprika", "json", "csv" or "text"
    std::vector<ImportEntry> entries;   // in the file's order, at most 5000
    std::vector<std::string> warnings;  // short user-facing sentences, e.g. "12 lines without a link were left out."
};

// A file that cannot be imported; what() is a sentence to show the user.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads an uploaded file. The format is found from the bytes, not the name (a ".pdf" that is
// really text is read as text); the name only breaks ties. Throws ImportError with a clear
// user-facing sentence for an empty file, a file that is none of the formats, a damaged
// archive, or one with no recipes or links at all. Throws nothing else.
//   text / csv  one link per line, "# Heading" lines tag the links below, "link | tag, tag";
//               a CSV with a url/link/source column and optional title and tags columns
//   json        a list of recipes (schema.org or a plain export's fields) or of links
//   paprika     a .paprikarecipes archive (ZIP of gzip JSON) or one .paprikarecipe
//   pdf         the link annotations of a PDF, compressed or not
ImportSource readImportFile(std::string_view bytes, const std::string& filename);

// Reads pasted text: a list of links (format "text"), as readImportFile reads a text file.
ImportSource readImportText(std::string_view text);

}  // namespace kw::heuristics
