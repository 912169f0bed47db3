// auth/login, auth/logout and me.
#include <algorithm>
#include <cctype>

#include "core/api.h"
#include "core/clock.h"
#include "core/crypto.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"

namespace kw {

namespace {

const char* const kWrongLogin = "Wrong e-mail or password.";

// Recovery codes are compared without case, spaces or dashes so "recover 0001" works too.
std::string normaliseCode(const std::string& code) {
    std::string out;
    for (char c : code)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool useRecoveryCode(db::Database& db, int64_t userId, const std::string& code) {
    auto normal = normaliseCode(code);
    if (normal.empty()) return false;
    // Codes stored before dashes were dropped from the stored form keep theirs.
    std::string withDashes;
    for (char c : code)
        if (!std::isspace(static_cast<unsigned char>(c)))
            withDashes += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto now = nowStamp();
    for (const auto& form : {normal, withDashes})
        if (db.run("UPDATE recovery_codes SET used_at = ? WHERE user_id = ? AND code_hash = ? AND used_at IS NULL",
                   {now, userId, crypto::tokenDigest(form)}) == 1)
            return true;
    return false;
}

json login(Request& req) {
    const auto& body = req.body();
    auto email = trim(readText(body, "email").value_or(""));
    auto password = readText(body, "password").value_or("");
    auto device = trim(readText(body, "device").value_or(""));
    auto code = trim(readText(body, "code").value_or(""));
    if (email.empty() || password.empty()) throw ApiError(400, "Email and password are required.");

    auto st = req.db.prepare(
        "SELECT id, household_id, email, name, is_admin, password_hash, totp_secret FROM users WHERE email = ?");
    st.bind(1, email);
    if (!st.step()) throw ApiError(401, kWrongLogin);
    User user;
    user.id = st.i64(0);
    user.householdId = st.i64(1);
    user.email = st.text(2);
    user.name = st.optText(3);
    if (user.name && user.name->empty()) user.name.reset();
    user.isAdmin = st.i64(4) != 0;
    auto hash = st.text(5);
    auto totpSecret = st.optText(6);
    if (!crypto::verifyPassword(hash, password)) throw ApiError(401, kWrongLogin);

    if (totpSecret && !totpSecret->empty()) {
        if (code.empty())
            throw ApiError(401, "Two-factor sign-in is on — enter the code from your authenticator app.",
                           {{"needs_code", true}});
        std::string digits;
        for (char c : code)
            if (c != ' ') digits += c;
        bool ok = crypto::totpVerify(*totpSecret, digits, unixSeconds()) ||
                  useRecoveryCode(req.db, user.id, code);
        if (!ok) throw ApiError(401, "That code is not right — try again.", {{"needs_code", true}});
    }

    auto token = crypto::newToken();
    auto now = nowStamp();
    req.db.run("INSERT INTO auth_tokens (user_id, token_hash, device, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)",
               {user.id, crypto::tokenDigest(token), device.substr(0, 100), now, now});
    return {{"token", token}, {"user", userJson(user)}};
}

json logout(Request& req) {
    req.db.run("DELETE FROM auth_tokens WHERE id = ?", {req.me().tokenId});
    return {{"ok", true}};
}

json me(Request& req) { return {{"user", userJson(req.me())}}; }

}  // namespace

void addAuthRoutes(Router& router) {
    router.add("POST", "auth/login", Access::Public, login);
    router.add("POST", "auth/logout", Access::Member, logout);
    router.add("GET", "me", Access::Member, me);
}

}  // namespace kw
