/*
 * Reads and reshapes households. find loads a household and its members, and newInviteCode and
 * defaultName produce values for new rows. startOwn, mergeInto and remove rewrite or delete the
 * rows of every household-keyed table. None of them opens a transaction, so their multi-statement
 * changes rely on the caller's. Neither mergeInto nor remove touches users.household_id, which is
 * why members must be moved first.
 */
#include "store/households.h"

#include <sodium.h>

#include "core/clock.h"
#include "db/database.h"
#include "store/grocery_stamp.h"

namespace kw::households {

std::optional<Household> find(db::Database& db, int64_t householdId) {
    Household h;
    {
        auto st = db.prepare("SELECT id, name, owner_id, invite_code, shared FROM households WHERE id = ?");
        st.bind(1, householdId);
        // No household row means no result; the member query is never run.
        if (!st.step()) return std::nullopt;
        h.id = st.i64(0);
        h.name = st.text(1);
        h.ownerId = st.optI64(2);
        h.inviteCode = st.optText(3);
        h.shared = st.i64(4) != 0;
        st.reset();
    }
    // The comparison u.id = h.owner_id is 1 for the owner and 0 for the others, so DESC puts the
    // owner first and u.id orders the rest.
    auto st = db.prepare(
        "SELECT u.id, COALESCE(u.name, ''), u.email FROM users u JOIN households h ON h.id = u.household_id "
        "WHERE u.household_id = ? ORDER BY u.id = h.owner_id DESC, u.id");
    st.bind(1, householdId);
    while (st.step()) h.members.push_back({st.i64(0), st.text(1), st.text(2)});
    return h;
}

bool isMember(db::Database& db, int64_t householdId, int64_t userId) {
    return db.scalarInt("SELECT 1 FROM users WHERE id = ? AND household_id = ?", {userId, householdId}).has_value();
}

std::string newInviteCode(db::Database& db) {
    // These 32 characters are drawn by index; sizeof minus one leaves out the terminating NUL, so
    // randombytes_uniform picks from 0 to 31.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string code;
        // Eight drawn characters with a hyphen before the fifth give nine characters, for example
        // "K7QM-3XPA".
        for (int i = 0; i < 8; ++i) {
            if (i == 4) code += '-';
            code += alphabet[randombytes_uniform(sizeof alphabet - 1)];
        }
        // A code already in use is thrown away and drawn again, with no limit on attempts.
        if (!db.scalarInt("SELECT 1 FROM households WHERE invite_code = ?", {code})) return code;
    }
}

std::string defaultName(const std::string& personName) {
    // Without a space, find gives npos and substr keeps the whole name, so "Ada Lovelace" gives
    // "Ada" and "Ada" stays "Ada". A leading space gives an empty word.
    auto word = personName.substr(0, personName.find(' '));
    // Kept well inside the 60 characters a household name may have, cut on a character boundary.
    if (word.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
        word = word.substr(0, cut);
    }
    return (word.empty() ? std::string("Our") : word) + "'s household";
}

int64_t startOwn(db::Database& db, int64_t userId) {
    // A missing user and a null name both come out as "", which takes defaultName's empty-word
    // case.
    auto name = db.scalarText("SELECT COALESCE(name, '') FROM users WHERE id = ?", {userId}).value_or("");
    // shared = 0 marks the library as one person's own rather than a set-up household.
    auto id = db.insert("INSERT INTO households (name, owner_id, created_at, shared) VALUES (?, ?, ?, 0)",
                        {defaultName(name), userId, nowStamp()});
    // Only the user's pointer moves; rows they created stay under the old household.
    db.run("UPDATE users SET household_id = ? WHERE id = ?", {id, userId});
    return id;
}

Moved mergeInto(db::Database& db, int64_t from, int64_t to) {
    Moved m;
    // run's return value is kept as the number of rows moved.
    m.recipes = db.run("UPDATE recipes SET household_id = ? WHERE household_id = ?", {to, from});
    // A cookbook named like one already there is folded into it.
    std::vector<std::pair<int64_t, std::string>> books;
    {
        // Cookbooks are read in full before any is updated or deleted below.
        auto st = db.prepare("SELECT id, name FROM collections WHERE household_id = ?");
        st.bind(1, from);
        while (st.step()) books.emplace_back(st.i64(0), st.text(1));
    }
    for (const auto& [id, name] : books) {
        // The name match ignores case, so "Soups" and "soups" are folded together.
        auto same = db.scalarInt("SELECT id FROM collections WHERE household_id = ? AND name = ? COLLATE NOCASE", {to, name});
        if (!same) {
            db.run("UPDATE collections SET household_id = ? WHERE id = ?", {to, id});
            continue;
        }
        // Copies the book's recipe links into the existing book, keeping added_at; a link the
        // table rejects as a duplicate is skipped.
        db.run("INSERT OR IGNORE INTO collection_recipes (collection_id, recipe_id, added_at) "
               "SELECT ?, recipe_id, added_at FROM collection_recipes WHERE collection_id = ?",
               {*same, id});
        db.run("DELETE FROM collections WHERE id = ?", {id});
    }
    m.plan = db.run("UPDATE plan_entries SET household_id = ? WHERE household_id = ?", {to, from});
    m.grocery = db.run("UPDATE grocery_items SET household_id = ? WHERE household_id = ?", {to, from});
    for (const char* table : {"pantry_items", "activity", "import_jobs", "receipt_readings"})
        db.run(std::string("UPDATE ") + table + " SET household_id = ? WHERE household_id = ?", {to, from});
    // One row per household or per key: the household joined keeps its own where both have one.
    for (const char* table : {"plan_people", "grocery_prices", "kroger_links", "kroger_prefs", "recipe_sites"}) {
        // OR IGNORE leaves behind any row that would collide with one `to` already has. The DELETE
        // then drops those leftovers, so `to` keeps its own row.
        db.run(std::string("UPDATE OR IGNORE ") + table + " SET household_id = ? WHERE household_id = ?", {to, from});
        db.run(std::string("DELETE FROM ") + table + " WHERE household_id = ?", {from});
    }
    // Planning rules and the list's aisle order are the household's settings, not data.
    for (const char* table : {"plan_rules", "grocery_state"})
        db.run(std::string("DELETE FROM ") + table + " WHERE household_id = ?", {from});
    // The stamp only changes when grocery lines actually arrived, so other devices reload the
    // merged list.
    if (m.grocery > 0) grocery::touch(db, to);
    db.run("DELETE FROM households WHERE id = ?", {from});
    return m;
}

void remove(db::Database& db, int64_t householdId) {
    // The plan goes before the recipes, which would otherwise turn each of its entries into text first.
    for (const char* table :
         {"plan_entries", "plan_people", "plan_rules", "grocery_items", "grocery_state", "grocery_prices",
          "pantry_items", "activity", "import_jobs", "receipt_readings", "kroger_links", "kroger_prefs",
          "recipe_sites", "collections", "recipes"})
        db.run(std::string("DELETE FROM ") + table + " WHERE household_id = ?", {householdId});
    // The household row goes last, after every table that refers to it has been emptied.
    db.run("DELETE FROM households WHERE id = ?", {householdId});
}

}  // namespace kw::households
