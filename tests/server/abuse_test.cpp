// Sign-in abuse, sign-ins that end, secrets at rest and storage faults.
#include "server_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "core/api.h"
#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"

namespace {

const char* const kTotpSecret = "JBSWY3DPEHPK3PXP";

Reply signIn(int port, const std::string& email, const std::string& password) {
    return Api(port).post("auth/login", {{"email", email}, {"password", password}, {"device", "test"}});
}

// Guessing one account's password is slowed down: after ten misses even the right password waits,
// while other accounts sign in as usual. An unknown e-mail costs as much time as a known one.
TEST(Abuse, GuessingAnAccountIsThrottled) {
    ServerProcess server;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(signIn(server.port(), "milo@kettlewise.test", "guess").status, 401) << i;
    auto eleventh = signIn(server.port(), "MILO@kettlewise.test", "guess");
    EXPECT_EQ(eleventh.status, 401);  // counted, and it starts the lock-out

    auto right = signIn(server.port(), "milo@kettlewise.test", "kettlewise");
    EXPECT_EQ(right.status, 429);
    EXPECT_TRUE(std::regex_match(right.error(), std::regex("Too many attempts — try again in [0-9]+ minutes?\\.")))
        << right.error();
    EXPECT_GT(right.body.value("retry_after", 0), 0);
    EXPECT_FALSE(right.body.contains("token"));

    EXPECT_EQ(signIn(server.port(), "ada@kettlewise.test", "kettlewise").status, 200);

    // Timing: the refusal for an unknown e-mail does the same hashing as for a known one.
    auto time = [&](const std::string& email) {
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i) {
            auto t = std::chrono::steady_clock::now();
            signIn(server.port(), email, "not-this-one");
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
        }
        std::sort(ms.begin(), ms.end());
        return ms[1];
    };
    double known = time("olga@kettlewise.test"), unknown = time("nobody-here@kettlewise.test");
    EXPECT_GT(unknown, known * 0.5) << "known " << known << " ms, unknown " << unknown << " ms";
}

// A sign-in unused for longer than the idle limit ends; one used within it goes on.
TEST(Abuse, IdleSignInsEnd) {
    ServerProcess server({"--demo", "--token-idle-days", "2"});
    auto stale = Api::login(server.port(), "milo@kettlewise.test");
    auto recent = Api::login(server.port(), "ada@kettlewise.test");
    {
        kw::db::Database db(server.dbPath());
        auto daysAgo = [](int days) { return kw::stampAt((kw::unixSeconds() - days * 86400LL) * 1000); };
        db.run("UPDATE auth_tokens SET last_used_at = ? WHERE token_hash = ?",
               {daysAgo(3), kw::crypto::tokenDigest(stale.token())});
        db.run("UPDATE auth_tokens SET last_used_at = ? WHERE token_hash = ?",
               {daysAgo(1), kw::crypto::tokenDigest(recent.token())});
    }
    EXPECT_EQ(stale.get("me").status, 401);
    EXPECT_EQ(recent.get("me").status, 200);
    kw::db::Database db(server.dbPath());
    EXPECT_FALSE(db.scalarInt("SELECT 1 FROM auth_tokens WHERE token_hash = ?",
                              {kw::crypto::tokenDigest(stale.token())}));
}

// TOTP secrets are sealed with a key kept in a file of its own, recovery codes are stored as
// salted digests; a secret stored in the clear by an earlier version is sealed at the next start.
TEST(Abuse, SecretsAtRest) {
    ServerProcess server;
    const auto keyFile = server.dbPath() + ".key";
    struct stat st {};
    ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto stored = [&] {
        kw::db::Database db(server.dbPath());
        return db.scalarText("SELECT totp_secret FROM users WHERE email = 'tess@kettlewise.test'").value_or("");
    };
    EXPECT_EQ(stored().rfind("sb1:", 0), 0u);
    EXPECT_EQ(stored().find(kTotpSecret), std::string::npos);
    {
        kw::db::Database db(server.dbPath());
        auto st = db.prepare("SELECT code_hash FROM recovery_codes");
        std::set<std::string> salts;
        while (st.step()) {
            auto h = st.text(0);
            ASSERT_EQ(h.rfind("s1$", 0), 0u) << h;
            salts.insert(h.substr(0, h.find('$', 3)));
        }
        EXPECT_EQ(salts.size(), 5u);  // each code its own salt
    }

    server.stop();
    {
        kw::db::Database db(server.dbPath());
        db.run("UPDATE users SET totp_secret = ? WHERE email = 'tess@kettlewise.test'", {std::string(kTotpSecret)});
    }
    server.start({"--demo"});
    EXPECT_EQ(stored().rfind("sb1:", 0), 0u);
    auto key = kw::crypto::base32Decode(kTotpSecret);
    auto code = kw::crypto::totpCode(*key, static_cast<uint64_t>(kw::unixSeconds() / 30));
    auto r = Api(server.port()).post(
        "auth/login", {{"email", "tess@kettlewise.test"}, {"password", "kettlewise"}, {"code", code}});
    EXPECT_EQ(r.status, 200) << r.body.dump();

    // Without its key the server cannot read the secrets and says so at once.
    server.stop();
    std::filesystem::remove(keyFile);
    {
        std::ofstream bad(keyFile);
        bad << "not a key\n";
    }
    EXPECT_THROW(server.start({"--demo"}), std::runtime_error);
}

// A full disk (here: the database's quota) and a read-only database answer what happened; reads
// go on in both cases.
TEST(Abuse, StorageFaultsSayWhatHappened) {
    ServerProcess server;
    server.stop();
    server.runUnprivileged();  // file permissions must bind the server even when the tests run as root
    server.start({"--max-db-mb", "1"});
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    Reply full;
    std::string notes(19000, 'n');
    for (int i = 0; i < 200 && full.status != 507; ++i) {
        full = ada.post("recipes", {{"recipe", {{"title", "Filler " + std::to_string(i)}, {"notes", notes},
                                                {"ingredients", json::array({"1 egg " + std::to_string(i)})}}}});
        ASSERT_TRUE(full.status == 200 || full.status == 201 || full.status == 507) << full.body.dump();
    }
    EXPECT_EQ(full.status, 507);
    EXPECT_EQ(full.error(), "The server could not save: its disk is full.");
    EXPECT_EQ(ada.get("recipes").status, 200);

    server.stop();
    ASSERT_EQ(chmod(server.dbPath().c_str(), 0444), 0);
    server.start({});
    ada = Api(server.port(), ada.token());  // the same sign-in, on the new port
    EXPECT_EQ(ada.get("recipes").status, 200);
    EXPECT_EQ(ada.get("me").status, 200);
    auto refused = ada.post("recipes", {{"recipe", {{"title", "Read-only soup"}}}});
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.error(), "The server could not save: its database is read-only.");
}

// The operating system's reasons behind an I/O fault, as SQLite reports them.
TEST(Abuse, IoFaultsAreNamed) {
    struct Case {
        int code, sysErrno, status;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{
             {13 /* SQLITE_FULL */, 0, 507, "The server could not save: its disk is full."},
             {10 | (3 << 8) /* SQLITE_IOERR_WRITE */, ENOSPC, 507, "The server could not save: its disk is full."},
             {10 | (3 << 8), EIO, 500, "The server could not read or write its database."},
             {8 /* SQLITE_READONLY */, 0, 503, "The server could not save: its database is read-only."},
             {5 /* SQLITE_BUSY */, 0, 503, "The server is busy — try again in a moment."},
             {11 /* SQLITE_CORRUPT */, 0, 500, "The server's database is damaged."},
         }) {
        auto fault = kw::storageFault(kw::db::DbError("x", c.code, c.sysErrno));
        ASSERT_TRUE(fault) << c.code;
        EXPECT_EQ(fault->first, c.status) << c.code;
        EXPECT_EQ(fault->second, c.text) << c.code;
    }
    EXPECT_FALSE(kw::storageFault(std::runtime_error("x")));
    EXPECT_FALSE(kw::storageFault(kw::db::DbError("no SQLite code")));
}

}  // namespace
