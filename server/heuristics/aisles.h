#pragma once

#include <optional>
#include <string>
#include <vector>

// Store sections ("aisles") for grocery lines and pantry items: a fixed set of sections, the
// order a typical store is walked in, and a keyword table that sorts a name into a section.
namespace kw::heuristics::aisles {

struct Section {
    std::string key;
    std::string label;
};

// Every section, in the default walking order; "other" comes last.
const std::vector<Section>& sections();
bool isSection(const std::string& key);
// The section's label; "Other" for a key that is not a section.
std::string label(const std::string& key);

// The walking order made from a saved order: its known keys first (each once, in its order),
// then every section it left out, in the default order.
std::vector<std::string> walkingOrder(const std::vector<std::string>& saved);

// The section a grocery name belongs in ("2 lb chicken thighs" is meat, "chicken broth" canned,
// "frozen peas" frozen); "other" when nothing in the name is known. Plurals count as singulars.
std::string categorize(const std::string& name);

// How many keyword entries the table holds (for the tests that keep it from shrinking).
size_t keywordCount();

}  // namespace kw::heuristics::aisles
