// The household the signed-in user belongs to: setting one up, joining with an invite code,
// renaming, new codes, removing members, leaving and disbanding. Only the owner is sent the
// invite code and may change the household; one person's own library is "no household".
#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/api.h"
#include "core/json_util.h"
#include "core/throttle.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/accounts.h"
#include "store/activity.h"
#include "store/households.h"

namespace kw {

namespace {

// A name must pass both this byte limit and the 60-character count in readName.
constexpr size_t kMaxNameBytes = 240;  // 60 characters of any script

// Guessing codes: a handful of mistakes are free, then each costs a growing wait.
Throttle& joinThrottle() {
    // A function-local static, so every request shares one throttle that is built on first use.
    static Throttle t({5, std::chrono::minutes(15), std::chrono::minutes(1), std::chrono::minutes(60)});
    return t;
}

size_t characters(const std::string& s) {
    size_t n = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "café" is 5 bytes but 4
    // characters.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// With required false, an empty name is allowed, and create then falls back to a default name.
std::string readName(const json& body, bool required) {
    auto name = trim(readText(body, "name").value_or(""));
    if (required && name.empty()) badRequest("Give the household a name.");
    if (characters(name) > 60 || name.size() > kMaxNameBytes) badRequest("A household name has at most 60 characters.");
    return name;
}

json householdJson(db::Database& db, int64_t householdId, int64_t userId) {
    auto h = households::find(db, householdId);
    if (!h) notFound("Household");
    // A household that is not shared is a person's own library and is reported as null.
    if (!h->shared) return nullptr;
    const bool owner = h->ownerId && *h->ownerId == userId;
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
    return out;
}

json answer(Request& req) {
    // The household id is read again from users rather than taken from req.me(), because join
    // changes it earlier in the same request.
    auto householdId = req.db.scalarInt("SELECT household_id FROM users WHERE id = ?", {req.me().id}).value_or(0);
    return {{"household", householdJson(req.db, householdId, req.me().id)}};
}

struct Mine {
    households::Household h;
    bool owner = false;
};

Mine mine(Request& req) {
    auto h = households::find(req.db, req.me().householdId);
    if (!h) notFound("Household");
    return {*h, h->ownerId && *h->ownerId == req.me().id};
}

// The precondition for owner-only changes: a 409 when the household is not shared, and a 403 for
// members who are not the owner.
Mine ownedShared(Request& req) {
    auto m = mine(req);
    if (!m.h.shared) throw ApiError(409, "You are not in a household.");
    if (!m.owner) throw ApiError(403, "Only the household's owner can do that.");
    return m;
}

json household(Request& req) { return answer(req); }

json create(Request& req) {
    auto name = readName(req.body(), false);
    db::Transaction tx(req.db);
    // The checks run inside the transaction. The user's own household row is turned into the
    // shared one in place, with the same id, so the library stays where it is.
    auto m = mine(req);
    if (m.h.shared) throw ApiError(409, "You are already in a household.");
    if (name.empty()) name = households::defaultName(req.me().name.value_or(""));
    req.db.run("UPDATE households SET name = ?, shared = 1, owner_id = ?, invite_code = ? WHERE id = ?",
               {name, req.me().id, households::newInviteCode(req.db), m.h.id});
    tx.commit();
    return answer(req);
}

json rename(Request& req) {
    auto name = readName(req.body(), true);
    db::Transaction tx(req.db);
    auto m = ownedShared(req);
    req.db.run("UPDATE households SET name = ? WHERE id = ?", {name, m.h.id});
    tx.commit();
    return answer(req);
}

json newInvite(Request& req) {
    db::Transaction tx(req.db);
    auto m = ownedShared(req);
    req.db.run("UPDATE households SET invite_code = ? WHERE id = ?", {households::newInviteCode(req.db), m.h.id});
    tx.commit();
    return answer(req);
}

// "abcd efgh", "ABCDEFGH" and "abcd-efgh" are the same code.
std::string normaliseCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Only an 8-character result gets the dash after its fourth character: "abcd efgh" gives
    // "ABCD-EFGH". Codes of any other length come back without a dash, and join then refuses them.
    if (code.size() == 8) code.insert(4, "-");
    return code;
}

json join(Request& req) {
    auto typed = trim(readText(req.body(), "code").value_or(""));
    if (typed.empty()) badRequest("Enter the invite code.");
    const std::string userKey = "user:" + std::to_string(req.me().id), addressKey = "ip:" + req.ip();
    // Waits are kept both per user and per address, and the longer of the two applies.
    auto wait = std::max(joinThrottle().waitSeconds(userKey), joinThrottle().waitSeconds(addressKey));
    if (wait > 0) throw ApiError(429, tooManyAttemptsText(wait));

    db::Transaction tx(req.db);
    auto code = normaliseCode(typed);
    // A code that is not 9 characters long is never looked up, but it still counts as a failed
    // guess against both keys.
    auto target = code.size() == 9 ? req.db.scalarInt("SELECT id FROM households WHERE invite_code = ? AND shared = 1", {code})
                                   : std::nullopt;
    if (!target) {
        joinThrottle().failed(userKey);
        joinThrottle().failed(addressKey);
        throw ApiError(404, "That invite code does not match any household. Ask the owner for the current one.");
    }
    // Only the user's counter is reset on success; the counter for the address is left as it is.
    joinThrottle().succeeded(userKey);
    auto m = mine(req);
    if (*target == m.h.id) throw ApiError(409, "You are already in this household.");
    if (m.h.shared)
        throw ApiError(409, m.owner ? "Disband your household first." : "Leave your household first.");
    // The user is moved first; mergeInto then moves what belonged to the old household, and its
    // counts are returned as "merged".
    req.db.run("UPDATE users SET household_id = ? WHERE id = ?", {*target, req.me().id});
    auto moved = households::mergeInto(req.db, m.h.id, *target);
    activity::record(req.db, *target, req.me().id, "member_join", std::nullopt, "joined the household");
    tx.commit();
    auto out = answer(req);
    out["merged"] = {{"recipes", moved.recipes}, {"plan", moved.plan}, {"grocery", moved.grocery}};
    return out;
}

json removeMember(Request& req) {
    auto userId = readInt(req.body(), "user_id");
    if (!userId) badRequest("\"user_id\" must be the id of a member.");
    db::Transaction tx(req.db);
    auto m = ownedShared(req);
    // The owner cannot remove themselves here, because the household would be left without an
    // owner.
    if (*userId == req.me().id) throw ApiError(409, "You own the household; disband it instead.");
    bool member = false;
    for (const auto& x : m.h.members) member |= x.id == *userId;
    if (!member) notFound("Member");
    // The activity is recorded against the household before startOwn moves the member out of it.
    activity::record(req.db, m.h.id, *userId, "member_leave", std::nullopt, "was removed from the household");
    households::startOwn(req.db, *userId);
    // Wherever they are signed in, their next request says what happened instead of showing an
    // empty library without a word.
    accounts::endSessions(req.db, *userId,
                          "You were removed from the household \xE2\x80\x9C" + m.h.name +
                              "\xE2\x80\x9D. Sign in again to carry on with a library of your own.");
    tx.commit();
    return answer(req);
}

json leave(Request& req) {
    db::Transaction tx(req.db);
    auto m = mine(req);
    if (!m.h.shared) throw ApiError(409, "You are not in a household.");
    if (m.owner) {
        // An owner may leave only when they are the last member; leaving then disbands the
        // household.
        if (m.h.members.size() > 1)
            throw ApiError(409, "Remove the other members first \xE2\x80\x94 the library stays with you as the owner.");
        // Disbanding: the library stays as the owner's own; the code stops working.
        req.db.run("UPDATE households SET shared = 0, invite_code = NULL WHERE id = ?", {m.h.id});
    } else {
        // A member who is not the owner is recorded as having left and is then handed to
        // households::startOwn.
        activity::record(req.db, m.h.id, req.me().id, "member_leave", std::nullopt, "left the household");
        households::startOwn(req.db, req.me().id);
    }
    tx.commit();
    return json::object();
}

}  // namespace

void addHouseholdRoutes(Router& router) {
    router.add("GET", "household", Access::Member, household);
    router.add("POST", "household", Access::Member, create);
    router.add("PATCH", "household", Access::Member, rename);
    router.add("POST", "household/join", Access::Member, join);
    router.add("POST", "household/invite", Access::Member, newInvite);
    router.add("POST", "household/remove", Access::Member, removeMember);
    router.add("POST", "household/leave", Access::Member, leave);
}

}  // namespace kw
