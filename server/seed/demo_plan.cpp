// The demo household's meal plan for the current week: a few dinners (one with a side, one with
// its leftovers the next day, one with nutrition facts), a free-text lunch, a weekend breakfast
// for guests, four people by default and a taco Tuesday.
#include <optional>
#include <string>

#include "core/clock.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "seed/demo_seed.h"
#include "store/plan.h"

namespace kw::seed {

void seedDemoPlan(db::Database& db, long long householdId, long long adaId, long long miloId) {
    const int64_t household = householdId;
    const auto today = *heuristics::dayNumber(todayDate());
    const auto monday = today - (heuristics::weekdayOf(today) - 1);
    auto recipe = [&](const std::string& title) {
        return db.scalarInt("SELECT id FROM recipes WHERE household_id = ? AND title = ?", {household, title});
    };
    auto meal = [&](int dayOfWeek, const std::string& slot, const std::string& title, std::optional<double> servings,
                    std::optional<int64_t> leftoverOf = std::nullopt) {
        plan::NewEntry e;
        e.day = heuristics::dayKey(monday + dayOfWeek);
        e.slot = slot;
        e.recipeId = recipe(title);
        e.title = title;
        e.servings = servings;
        e.leftoverOf = leftoverOf;
        return plan::add(db, household, adaId, e);
    };

    plan::setPeople(db, household, "default", 4);
    auto curry = meal(0, "dinner", "Chickpea and Spinach Curry", 4);
    plan::setCook(db, curry, miloId);
    meal(1, "dinner", "Chickpea and Spinach Curry", 4, curry);
    meal(2, "dinner", "Sheet Pan Chicken Thighs with Potatoes", 4);
    meal(2, "dinner", "Crunchy Apple Fennel Salad", 4);
    meal(3, "lunch", "Lunch out with the team", std::nullopt);
    meal(4, "dinner", "Weeknight Tomato Basil Pasta", 4);
    // Guests on Saturday: six at the table.
    plan::setPeople(db, household, heuristics::dayKey(monday + 5), 6);
    meal(5, "breakfast", "Buttermilk Pancakes", 6);

    db.run("INSERT INTO plan_rules (household_id, weekday, slot, kind, value, position) VALUES (?, 2, 'dinner', "
           "'tag', 'mexican', 0)",
           {household});
}

}  // namespace kw::seed
