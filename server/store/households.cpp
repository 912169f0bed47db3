#include "store/households.h"

#include "db/database.h"

namespace kw::households {

std::optional<Household> find(db::Database& db, int64_t householdId) {
    Household h;
    {
        auto st = db.prepare("SELECT id, name, owner_id, invite_code FROM households WHERE id = ?");
        st.bind(1, householdId);
        if (!st.step()) return std::nullopt;
        h.id = st.i64(0);
        h.name = st.text(1);
        h.ownerId = st.optI64(2);
        h.inviteCode = st.optText(3);
        st.reset();
    }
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

}  // namespace kw::households
