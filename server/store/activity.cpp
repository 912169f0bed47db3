#include "store/activity.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::activity {

void record(db::Database& db, int64_t householdId, int64_t userId, const std::string& kind,
            std::optional<int64_t> refId, const std::string& title, const std::optional<std::string>& detail) {
    db.run("INSERT INTO activity (household_id, user_id, kind, ref_id, title, detail, created_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           {householdId, userId, kind, db::opt(refId), title, db::opt(detail), nowStamp()});
}

}  // namespace kw::activity
