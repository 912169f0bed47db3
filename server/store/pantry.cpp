#include "store/pantry.h"

#include <algorithm>

#include "db/database.h"
#include "heuristics/text_match.h"

namespace kw::pantry {

Pantry load(db::Database& db, int64_t householdId) {
    Pantry p;
    auto st = db.prepare("SELECT name FROM pantry_items WHERE household_id = ?");
    st.bind(1, householdId);
    while (st.step()) p.names.push_back(st.text(0));
    return p;
}

std::optional<bool> covers(const Pantry& pantry, const std::string& item) {
    if (item.empty() || heuristics::isFreeIngredient(item)) return std::nullopt;
    return std::any_of(pantry.names.begin(), pantry.names.end(),
                       [&](const std::string& name) { return heuristics::namesMatch(item, name); });
}

double coverage(const Pantry& pantry, const std::vector<std::string>& items) {
    int counted = 0, covered = 0;
    for (const auto& item : items) {
        auto has = covers(pantry, item);
        if (!has) continue;
        ++counted;
        if (*has) ++covered;
    }
    return counted == 0 ? 0.0 : double(covered) / counted;
}

}  // namespace kw::pantry
