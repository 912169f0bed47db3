// The demo household's shopping: a short grocery list over several aisles (one line ticked off,
// one from a recipe), a stocked pantry, a few prices it has entered, and this week's sales.
#include <string>
#include <vector>

#include "core/clock.h"
#include "db/database.h"
#include "heuristics/grocery_lines.h"
#include "seed/demo_seed.h"
#include "store/grocery.h"
#include "store/pantry.h"
#include "store/recipe_store.h"
#include "store/shopping.h"

namespace kw::seed {

// Builds the given household's grocery list, pantry, stored prices and current sales. The recipe
// line needs the sheet-pan recipe to exist already under this household and exact title; otherwise
// that part is skipped and only the typed lines are added.
void seedDemoGrocery(db::Database& db, long long householdId) {
    const int64_t household = householdId;
    std::vector<grocery::Incoming> lines;
    const std::string tray = "Sheet Pan Chicken Thighs with Potatoes";
    // scalarInt yields an optional, so a missing recipe skips the loop. Only ingredient rows whose
    // item text contains the lower-case "chicken" become lines, converted at factor 1 and carrying
    // the recipe title, raw line and recipe id.
    if (auto id = db.scalarInt("SELECT id FROM recipes WHERE household_id = ? AND title = ?", {household, tray}))
        for (const auto& row : recipes::loadIngredients(db, *id))
            if (row.item.find("chicken") != std::string::npos)
                lines.push_back({heuristics::grocery::fromIngredient(row.item, row.qty, row.qtyHigh, row.unit, 1),
                                 {tray, row.raw, *id, std::nullopt}});
    // Each typed line goes through parseLine; a line it returns nothing for is dropped. These
    // lines carry an empty recipe title and no recipe id.
    for (const char* text : {"2 avocados", "1 bunch cilantro", "1 sourdough loaf", "1 gallon whole milk",
                             "Greek yogurt", "1 bag tortilla chips", "2 cans chickpeas", "kosher salt",
                             "paper towels"})
        if (auto line = heuristics::grocery::parseLine(text)) lines.push_back({*line, {"", text, std::nullopt, std::nullopt}});
    grocery::add(db, household, lines, true);
    // Matches only a row whose stored name is exactly 'whole milk', so it relies on parseLine
    // naming "1 gallon whole milk" that way; any other name leaves every line unticked.
    db.run("UPDATE grocery_items SET checked = 1 WHERE household_id = ? AND name = 'whole milk'", {household});

    std::vector<pantry::NewItem> pantryItems;
    // Only the parsed name, quantity and unit are kept for the pantry; the two trailing fields
    // stay empty.
    for (const char* text : {"olive oil", "kosher salt", "black pepper", "1 kg flour", "basmati rice",
                             "2 cans chickpeas", "3 onions", "1 head garlic", "6 eggs", "butter", "soy sauce"})
        if (auto line = heuristics::grocery::parseLine(text))
            pantryItems.push_back({line->name, line->qty, line->unit, std::nullopt, std::nullopt});
    pantry::add(db, household, pantryItems);

    shopping::setPrice(db, household, {"chicken thigh", 8.99, "Family pack chicken thighs", "2.5 lb", "entered", ""});
    shopping::setPrice(db, household, {"avocado", 1.25, std::nullopt, std::nullopt, "entered", ""});
    shopping::setPrice(db, household, {"sourdough loaf", 4.49, "Bakery sourdough", "24 oz", "receipt", ""});
    shopping::setPrice(db, household, {"greek yogurt", 5.29, "Plain Greek yogurt", "32 oz", "receipt", ""});
    shopping::setPrice(db, household, {"cilantro", 0.99, std::nullopt, std::nullopt, "entered", ""});

    // Sales run this week; the basil deal starts today.
    const auto start = todayDate(-2), end = todayDate(5);
    shopping::addSale(db, {"chicken thighs", 1.99, 3.49, start, end});
    shopping::addSale(db, {"baby spinach", 2.50, 3.99, start, end});
    shopping::addSale(db, {"fresh basil", 1.50, 2.49, todayDate(), end});
    shopping::addSale(db, {"Greek yogurt", 3.99, 5.49, start, end});
    shopping::addSale(db, {"lemons", 0.50, 0.79, start, end});
    shopping::addSale(db, {"laundry detergent", 8.99, 12.99, start, end});
    // This sale has no second price, so that field is left empty.
    shopping::addSale(db, {"salmon fillets", 7.99, std::nullopt, start, end});
}

}  // namespace kw::seed
