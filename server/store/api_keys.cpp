/*
 * Stores per-user API keys and works out local time offsets for named zones. create makes a random
 * key, returns it once, and stores only its tokenDigest with a short hint and space-joined scopes.
 * findByKey digests the presented key to find the key and its enabled owner. validZone, utcOffset
 * and localDay go through zoneNamed, which caches what readZone parses from a TZif file.
 * zoneOffset then reads the transition table, or the footer's POSIX rule through posixOffset.
 */
#include "store/api_keys.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"

namespace kw::api_keys {

namespace {

constexpr const char* kPrefix = "kw_";
constexpr size_t kKeyBytes = 32;

// Splits on single spaces and drops empty pieces, so " grocery  plan " gives {"grocery", "plan"}.
// It reverses joinScopes for scopes without spaces.
std::vector<std::string> splitScopes(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joinScopes(const std::vector<std::string>& scopes) {
    std::string out;
    for (const auto& s : scopes) out += (out.empty() ? "" : " ") + s;
    return out;
}

// These are the columns infoFrom reads, at indices 0 to 6; findByKey appends the user's columns at
// 7 to 10.
constexpr const char* kColumns = "k.id, k.name, k.hint, k.scopes, k.timezone, k.created_at, k.last_used_at";

Info infoFrom(const db::Statement& st) {
    Info i;
    i.id = st.i64(0);
    i.name = st.text(1);
    i.hint = st.text(2);
    i.scopes = splitScopes(st.text(3));
    i.timezone = st.text(4);
    i.createdAt = st.text(5);
    i.lastUsedAt = st.optText(6);
    return i;
}

// 32 random bytes become 43 URL-safe base64 characters with no padding, so a key is 46 characters
// with the prefix, well inside findByKey's 20 to 100 range. The buffer from
// sodium_base64_ENCODED_LEN has room for the terminating nul. The resize cuts the string at that
// nul.
std::string newKey() {
    unsigned char raw[kKeyBytes];
    randombytes_buf(raw, sizeof raw);
    std::string text(sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    text.resize(text.find('\0'));
    return kPrefix + text;
}

}  // namespace

const std::vector<std::string>& scopeKeys() {
    static const std::vector<std::string> keys = {"grocery", "pantry", "plan", "reviews"};
    return keys;
}

// An unknown scope gets an empty label.
std::string scopeLabel(const std::string& scope) {
    if (scope == "grocery") return "Change the grocery list";
    if (scope == "pantry") return "Change the pantry";
    if (scope == "plan") return "Change the meal plan";
    if (scope == "reviews") return "Read receipt-scan review copies";
    return {};
}

// Matches exactly; scopes are compared case by case as stored.
bool Info::allows(const std::string& scope) const {
    return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
}

std::vector<Info> list(db::Database& db, int64_t userId) {
    auto st = db.prepare(std::string("SELECT ") + kColumns + " FROM api_keys k WHERE k.user_id = ? ORDER BY k.id DESC");
    st.bind(1, userId);
    std::vector<Info> out;
    while (st.step()) out.push_back(infoFrom(st));
    return out;
}

std::optional<Created> create(db::Database& db, int64_t userId, const std::string& name,
                              const std::vector<std::string>& scopes, const std::string& timezone) {
    Created c;
    c.key = newKey();
    c.info.name = name;
    // The hint is the prefix, an ellipsis, and the last four characters of the key. The full key
    // exists only in the returned Created.
    c.info.hint = std::string(kPrefix) + "\u2026" + c.key.substr(c.key.size() - 4);
    c.info.scopes = scopes;
    c.info.timezone = timezone;
    c.info.createdAt = nowStamp();
    db::Transaction tx(db);
    // The count is taken inside the transaction, so it is read in the same transaction as the
    // insert that follows. At kMaxPerUser keys no key is made.
    if (db.scalarInt("SELECT COUNT(*) FROM api_keys WHERE user_id = ?", {userId}).value_or(0) >=
        static_cast<int64_t>(kMaxPerUser))
        return std::nullopt;
    c.info.id = db.insert(
        "INSERT INTO api_keys (user_id, name, key_hash, hint, scopes, timezone, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {userId, name, crypto::tokenDigest(c.key), c.info.hint, joinScopes(scopes), timezone, c.info.createdAt});
    tx.commit();
    return c;
}

bool revoke(db::Database& db, int64_t userId, int64_t keyId) {
    // The user_id condition means a key that belongs to someone else, or no key at all, returns
    // false.
    return db.run("DELETE FROM api_keys WHERE id = ? AND user_id = ?", {keyId, userId}) > 0;
}

std::optional<Holder> findByKey(db::Database& db, const std::string& key) {
    // Anything not shaped like one of our keys costs no query.
    if (key.size() < 20 || key.size() > 100 || key.rfind(kPrefix, 0) != 0) return std::nullopt;
    Holder h;
    {
        auto st = db.prepare(std::string("SELECT ") + kColumns +
                             ", u.id, u.household_id, u.email, u.name FROM api_keys k JOIN users u ON u.id = k.user_id "
                             "WHERE k.key_hash = ? AND u.disabled = 0");
        st.bind(1, crypto::tokenDigest(key));
        if (!st.step()) return std::nullopt;
        h.key = infoFrom(st);
        h.user.id = st.i64(7);
        h.user.householdId = st.i64(8);
        h.user.email = st.text(9);
        h.user.name = st.optText(10);
        // A key never carries its owner's administrator rights.
        h.user.isAdmin = false;
        st.reset();
    }
    // Polled every few seconds by some tools: one write a minute at most, and never a failed request for it.
    const auto now = nowStamp();
    // Writes only when the first 16 characters of the stored and current stamps differ, which the
    // comment above treats as once a minute. A failed write is swallowed, and lastUsedAt keeps its
    // old value.
    if (!h.key.lastUsedAt || h.key.lastUsedAt->substr(0, 16) != now.substr(0, 16)) {
        try {
            db.run("UPDATE api_keys SET last_used_at = ? WHERE id = ?", {now, h.key.id});
            h.key.lastUsedAt = now;
        } catch (const db::DbError&) {
        }
    }
    return h;
}

// ---- Time zones ----
//
// The zone files are read directly (RFC 8536): the standard library here has no time zone
// database, and setting TZ for localtime_r is not safe in a threaded server.

namespace {

constexpr const char* kZoneDir = "/usr/share/zoneinfo/";
constexpr size_t kMaxZoneFile = 512 * 1024;

// Rejects leading or trailing slashes, "..", "//" and any character outside letters, digits, _, +
// and -, so the path stays under kZoneDir. For example, "Europe/Paris" passes and "../etc" fails.
bool plainZoneName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
    if (name.find("..") != std::string::npos || name.find("//") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '+' || c == '-' || c == '/';
    });
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so that a leap day falls at the end of the shifted year. For
    // example, 2000-03-01 gives 11017: 10957 days to 2000-01-01 plus 60.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, returning only the year; 11017 gives 2000.
int64_t yearOfDay(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year of the March-based year.
    return yoe + era * 400 + (m <= 2);
}

// Rounds toward negative infinity, so one second before 1970 (-1 divided by 86400) gives day -1,
// where plain division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The footer's POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"), for times after the last transition.
struct PosixRule {
    char kind = 'M';  // 'J': day 1..365 without Feb 29; 'n': day 0..365; 'M': month.week.weekday
    int64_t a = 0, b = 0, c = 0;
    // Seconds after local midnight; 7200 (02:00) is the default when a rule gives no time.
    int64_t time = 7200;
};

struct PosixZone {
    int64_t stdOffset = 0;  // seconds east of UTC
    std::optional<int64_t> dstOffset;
    PosixRule start, end;
};

class PosixReader {
public:
    // Holds a reference to the string, which must outlive the reader. The temporary passed to it
    // when the footer is read lives until read() returns.
    explicit PosixReader(const std::string& s) : s_(s) {}

    std::optional<PosixZone> read() {
        PosixZone z;
        int64_t off = 0;
        if (!name() || !offset(off, 24)) return std::nullopt;
        // POSIX offsets count hours west, so "CET-1" reads -3600 and stores +3600 east.
        z.stdOffset = -off;
        if (done()) return z;
        if (!name()) return std::nullopt;
        // Without an explicit summer offset, summer time is one hour ahead of standard time.
        z.dstOffset = z.stdOffset + 3600;
        if (!done() && s_[i_] != ',') {
            if (!offset(off, 24)) return std::nullopt;
            z.dstOffset = -off;
        }
        if (done()) {
            // No rules given: the US rules, as the reference implementation assumes.
            z.start = {'M', 3, 2, 0, 7200};
            z.end = {'M', 11, 1, 0, 7200};
            return z;
        }
        if (s_[i_++] != ',' || !rule(z.start) || done() || s_[i_++] != ',' || !rule(z.end) || !done())
            return std::nullopt;
        // "CET-1CEST,M3.5.0,M10.5.0/3" gives standard +3600 and summer +7200. Summer runs from
        // 02:00 on the last Sunday of March to 03:00 on the last Sunday of October.
        return z;
    }

private:
    bool done() const { return i_ >= s_.size(); }

    bool name() {
        if (done()) return false;
        // A quoted name such as "<+03>" is skipped up to its closing bracket. An unquoted name
        // needs at least three letters.
        if (s_[i_] == '<') {
            auto close = s_.find('>', i_);
            if (close == std::string::npos) return false;
            i_ = close + 1;
            return true;
        }
        size_t from = i_;
        while (!done() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
        return i_ - from >= 3;
    }

    bool number(int64_t& out, int64_t max) {
        size_t from = i_;
        out = 0;
        while (!done() && std::isdigit(static_cast<unsigned char>(s_[i_])) && i_ - from < 4) out = out * 10 + (s_[i_++] - '0');
        return i_ > from && out <= max;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    bool offset(int64_t& out, int64_t maxHours) {
        int64_t sign = 1;
        if (!done() && (s_[i_] == '+' || s_[i_] == '-')) sign = s_[i_++] == '-' ? -1 : 1;
        int64_t h = 0, m = 0, sec = 0;
        if (!number(h, maxHours)) return false;
        if (!done() && s_[i_] == ':') {
            ++i_;
            if (!number(m, 59)) return false;
            if (!done() && s_[i_] == ':') {
                ++i_;
                if (!number(sec, 59)) return false;
            }
        }
        out = sign * (h * 3600 + m * 60 + sec);
        return true;
    }

    // J takes days 1 to 365. M takes month 1 to 12, week 1 to 5 and weekday 0 to 6. A plain number
    // takes 0 to 365. The time may be signed and up to 167 hours.
    bool rule(PosixRule& r) {
        if (done()) return false;
        if (s_[i_] == 'J') {
            ++i_;
            r.kind = 'J';
            if (!number(r.a, 365) || r.a < 1) return false;
        } else if (s_[i_] == 'M') {
            ++i_;
            r.kind = 'M';
            if (!number(r.a, 12) || r.a < 1 || done() || s_[i_++] != '.' || !number(r.b, 5) || r.b < 1 || done() ||
                s_[i_++] != '.' || !number(r.c, 6))
                return false;
        } else {
            r.kind = 'n';
            if (!number(r.a, 365)) return false;
        }
        r.time = 7200;
        if (!done() && s_[i_] == '/') {
            ++i_;
            if (!offset(r.time, 167)) return false;
        }
        return true;
    }

    const std::string& s_;
    size_t i_ = 0;
};

// The day number a rule falls on in a year.
int64_t ruleDay(const PosixRule& r, int64_t year) {
    const int64_t jan1 = daysFromCivil(year, 1, 1);
    // J ignores 29 February, so J60 is 1 March every year: in a leap year one day is added from
    // day 60 on.
    if (r.kind == 'J') return jan1 + r.a - 1 + (leapYear(year) && r.a >= 60 ? 1 : 0);
    if (r.kind == 'n') return jan1 + r.a;
    const int64_t first = daysFromCivil(year, r.a, 1);
    const int64_t nextMonth = r.a == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, r.a + 1, 1);
    const int64_t weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; 0 = Sunday
    // Finds the first weekday c on or after the 1st, then adds b-1 weeks. For M3.5.0 in 2024, 1
    // March is a Friday (5), giving 3 March plus 28 days, 31 March. That is before 1 April, so it
    // stays.
    int64_t day = first + (r.c - weekday + 7) % 7 + 7 * (r.b - 1);
    while (day >= nextMonth) day -= 7;  // week 5 means the last one
    return day;
}

int64_t posixOffset(const PosixZone& z, int64_t t) {
    if (!z.dstOffset) return z.stdOffset;
    // The year comes from standard local time, so a moment near New Year is placed in its local
    // year.
    const int64_t year = yearOfDay(floorDiv(t + z.stdOffset, 86400));
    // The start is given in standard time, the end in summer time.
    const int64_t start = ruleDay(z.start, year) * 86400 + z.start.time - z.stdOffset;
    const int64_t end = ruleDay(z.end, year) * 86400 + z.end.time - *z.dstOffset;
    // When the start comes after the end, as in the southern hemisphere, summer is everything
    // outside [end, start).
    const bool summer = start < end ? (start <= t && t < end) : !(end <= t && t < start);
    return summer ? *z.dstOffset : z.stdOffset;
}

struct Zone {
    // times holds the UTC instants of transitions in order. types gives the index into offsets for
    // each transition. offsets holds each local time type's seconds east of UTC.
    std::vector<int64_t> times;
    std::vector<uint8_t> types;
    std::vector<int64_t> offsets;
    std::optional<PosixZone> footer;
};

class Bytes {
public:
    explicit Bytes(const std::string& data) : d_(data) {}
    // has() is the only bounds check; be and byte read without one, so each read must follow a
    // has() covering it.
    bool has(size_t n) const { return pos_ <= d_.size() && d_.size() - pos_ >= n; }
    void skip(size_t n) { pos_ += n; }
    size_t pos() const { return pos_; }
    int64_t be(size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(d_[pos_ + i]);
        pos_ += width;
        // Four-byte values are sign-extended, while eight-byte ones are taken as two's complement.
        if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    }
    uint8_t byte() { return static_cast<unsigned char>(d_[pos_++]); }

private:
    const std::string& d_;
    size_t pos_ = 0;
};

std::optional<Zone> readZone(const std::string& name) {
    if (!plainZoneName(name)) return std::nullopt;
    const std::string path = kZoneDir + name;
    std::error_code ec;
    // The error code is tested after both calls, so a failed size query rejects the file; files
    // over 512 KiB are also rejected.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxZoneFile || ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Bytes b(data);
    struct Counts {
        size_t isut, isstd, leap, time, type, chars;
    };
    auto header = [&](Counts& c, char& version) {
        // The 44-byte header holds the magic, a version byte, 15 reserved bytes, and six 4-byte
        // counts in the order of Counts.
        if (!b.has(44) || data.compare(b.pos(), 4, "TZif") != 0) return false;
        b.skip(4);
        version = static_cast<char>(b.byte());
        b.skip(15);
        c = {size_t(b.be(4)), size_t(b.be(4)), size_t(b.be(4)), size_t(b.be(4)), size_t(b.be(4)), size_t(b.be(4))};
        // Bounding every count keeps the later block-size sums from overflowing.
        return c.type >= 1 && c.type <= 256 && c.time <= 100000 && c.leap <= 10000 && c.chars <= 10000 &&
               c.isut <= 256 && c.isstd <= 256;
    };
    Counts c{};
    char version = 0;
    if (!header(c, version)) return std::nullopt;
    size_t width = 4;
    if (version >= '2') {
        // Skip the 32-bit block; the 64-bit one and the footer follow.
        const size_t v1 = c.time * 5 + c.type * 6 + c.chars + c.leap * 8 + c.isstd + c.isut;
        if (!b.has(v1)) return std::nullopt;
        b.skip(v1);
        if (!header(c, version)) return std::nullopt;
        width = 8;
    }
    const size_t block = c.time * (width + 1) + c.type * 6 + c.chars + c.leap * (width + 4) + c.isstd + c.isut;
    if (!b.has(block)) return std::nullopt;
    Zone z;
    for (size_t i = 0; i < c.time; ++i) z.times.push_back(b.be(width));
    for (size_t i = 0; i < c.time; ++i) {
        z.types.push_back(b.byte());
        // Each type index is checked against the type count, so zoneOffset's lookup stays in
        // range.
        if (z.types.back() >= c.type) return std::nullopt;
    }
    for (size_t i = 0; i < c.type; ++i) {
        // Each 6-byte type record holds the 4-byte offset followed by an isdst byte and a name
        // index; only the offset is kept.
        z.offsets.push_back(b.be(4));
        b.skip(2);
    }
    b.skip(c.chars + c.leap * (width + 4) + c.isstd + c.isut);
    // The footer is a TZ string between newlines, read only for version 2 and later. An empty
    // footer leaves none, but one that fails to parse rejects the whole file.
    if (width == 8 && b.has(2) && data[b.pos()] == '\n') {
        auto close = data.find('\n', b.pos() + 1);
        if (close != std::string::npos && close > b.pos() + 1) {
            z.footer = PosixReader(data.substr(b.pos() + 1, close - b.pos() - 1)).read();
            if (!z.footer) return std::nullopt;
        }
    }
    return z;
}

int64_t zoneOffset(const Zone& z, int64_t t) {
    // Past the last transition, the footer rule decides. With no footer, the last transition's
    // type applies through the lookup below.
    if (z.times.empty() || t >= z.times.back()) {
        if (z.footer) return posixOffset(*z.footer, t);
        if (z.times.empty()) return z.offsets.front();
    }
    // Before the first transition, and in a file with no transitions, type 0 applies.
    if (t < z.times.front()) return z.offsets.front();
    // upper_bound finds the first transition after t, and the one before it applies. At exactly a
    // transition time, the new type is already in force.
    auto it = std::upper_bound(z.times.begin(), z.times.end(), t);
    return z.offsets[z.types[static_cast<size_t>(it - z.times.begin()) - 1]];
}

// Zones read once: polled feeds would otherwise read the same file again and again. Only files
// that held a zone are kept, so the cache is bounded by the zone folder.
std::shared_ptr<const Zone> zoneNamed(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Zone>> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(name); it != cache.end()) return it->second;
    }
    // The file is read without the lock, so two threads may read the same zone. emplace keeps the
    // first copy cached, and each caller returns its own, equal copy.
    auto zone = readZone(name);
    if (!zone) return nullptr;
    auto shared = std::make_shared<const Zone>(std::move(*zone));
    std::lock_guard lock(mutex);
    cache.emplace(name, shared);
    return shared;
}

}  // namespace

// "UTC" is accepted without a file. Any zone that cannot be read gets offset 0 from utcOffset.
bool validZone(const std::string& name) { return name == "UTC" || zoneNamed(name) != nullptr; }

int64_t utcOffset(const std::string& zone, int64_t unixSeconds) {
    auto z = zoneNamed(zone);
    return z ? zoneOffset(*z, unixSeconds) : 0;
}

int64_t localDay(const std::string& zone, int64_t unixSeconds) {
    // The local day counted from 1970. In a zone at +3600, 23:30 UTC on 1 January 1970 (84600)
    // gives 88200 / 86400 = day 1, which is 2 January.
    return floorDiv(unixSeconds + utcOffset(zone, unixSeconds), 86400);
}

}  // namespace kw::api_keys
