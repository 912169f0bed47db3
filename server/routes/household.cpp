// The household the signed-in user belongs to, with its members. The invite code is the owner's
// to hand out, so only the owner is sent it.
#include "core/api.h"
#include "routes/routes.h"
#include "store/households.h"

namespace kw {

namespace {

json household(Request& req) {
    auto h = households::find(req.db, req.me().householdId);
    if (!h) notFound("Household");
    const bool owner = h->ownerId && *h->ownerId == req.me().id;
    json members = json::array();
    for (const auto& m : h->members)
        members.push_back({{"id", m.id}, {"name", m.name}, {"email", m.email},
                           {"is_owner", h->ownerId && *h->ownerId == m.id}});
    json out = {{"id", h->id},
                {"name", h->name},
                {"is_owner", owner},
                {"owner_id", h->ownerId ? json(*h->ownerId) : json(nullptr)},
                {"members", members}};
    if (owner && h->inviteCode) out["invite_code"] = *h->inviteCode;
    return {{"household", out}};
}

}  // namespace

void addHouseholdRoutes(Router& router) { router.add("GET", "household", Access::Member, household); }

}  // namespace kw
