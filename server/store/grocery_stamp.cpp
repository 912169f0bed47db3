/*
 * Keeps one change counter per household in grocery_state: touch creates the row at 1 or adds one
 * to it, and stamp joins the household id and counter, giving 0 before any touch.
 */
#include "store/grocery_stamp.h"

#include "db/database.h"

namespace kw::grocery {

void touch(db::Database& db, int64_t householdId) {
    db.run("INSERT INTO grocery_state (household_id, stamp) VALUES (?, 1) "
            "ON CONFLICT(household_id) DO UPDATE SET stamp = stamp + 1",
            {householdId});
}

std::string stamp(db::Database& db, int64_t householdId) {
    auto n = db.scalarInt("SELECT stamp FROM grocery_state WHERE household_id = ?", {householdId});
    return std::to_string(householdId) + "-" + std::to_string(n.value_or(0));
}

}  // namespace kw::grocery
