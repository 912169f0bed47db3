#include "store/app_log.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::app_log {

void store(db::Database& db, const Sender& from, const std::vector<Entry>& entries) {
    db::Transaction tx(db);
    auto st = db.prepare(
        "INSERT INTO app_logs (ts, client_ts, level, source, tag, message, details, user_id, version, platform, "
        "device, ip, request) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& e : entries) {
        st.reset();
        st.bindAll({nowStamp(), db::opt(e.clientTs), e.level, from.source, e.tag, e.message, db::opt(e.details),
                    from.userId, from.version, from.platform, from.device, from.ip, std::string()});
        while (st.step()) {
        }
    }
    tx.commit();
}

}  // namespace kw::app_log
