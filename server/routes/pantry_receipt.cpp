// "pantry/receipt": the groceries on pictures of a receipt or a store app's order, for the
// pantry; "pantry/receipt/:id/review": how the household's check of that reading went.
#include <httplib.h>

#include <cmath>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/receipt_lines.h"
#include "ocr/ocr.h"
#include "routes/ocr_lines.h"
#include "routes/routes.h"
#include "store/pantry.h"
#include "store/shopping.h"

namespace kw {

namespace {

constexpr size_t kMaxPictures = 8;
// What the program sends at most in one go; the HTTP limit sits a little above it.
constexpr size_t kMaxTotalBytes = 36u * 1024 * 1024;
constexpr size_t kMaxReviewBytes = 256 * 1024;

bool sameItem(const heuristics::ReceiptItem& a, const heuristics::ReceiptItem& b) {
    const auto near = [](std::optional<double> x, std::optional<double> y) {
        return x.has_value() == y.has_value() && (!x || std::abs(*x - *y) < 0.005);
    };
    return a.name == b.name && a.size == b.size && std::abs(a.qty - b.qty) < 1e-9 && near(a.price, b.price);
}

json readReceipt(Request& req) {
    std::vector<httplib::MultipartFormData> files;
    for (const char* field : {"images[]", "images"}) {
        const auto [from, to] = req.http.files.equal_range(field);
        for (auto it = from; it != to; ++it) files.push_back(it->second);
        if (!files.empty()) break;
    }
    if (files.empty()) badRequest("Send the pictures as the form fields \"images[]\".");
    if (files.size() > kMaxPictures) badRequest("Send at most 8 pictures at a time.");
    size_t total = 0;
    for (const auto& f : files) total += f.content.size();
    if (total > kMaxTotalBytes) throw ApiError(413, "Those images are too large together — choose fewer at a time.");
    std::string source = req.http.has_file("source") ? req.http.get_file_value("source").content : "images";
    if (source != "shared") source = "images";

    ocr::Limits limits;
    limits.layout = ocr::Layout::Page;
    limits.maxBytes = 20u * 1024 * 1024;
    heuristics::ReceiptReading all;
    std::vector<heuristics::ReceiptItem> previous;
    // One picture after another: the readings share the server's few text-recognition turns.
    for (const auto& f : files) {
        auto reading = heuristics::readReceipt(readLines(ocr::readText(f.content, limits)));
        if (!all.store) all.store = reading.store;
        all.unreadable += reading.unreadable;
        std::vector<heuristics::ReceiptItem> kept;
        for (auto& item : reading.items) {
            // Screenshots of a scrolled order overlap: a line seen at the end of the last one is
            // the same line, not a second pack.
            bool overlap = false;
            for (const auto& p : previous)
                if (sameItem(p, item)) overlap = true;
            if (!overlap) all.items.push_back(item);
            kept.push_back(item);
        }
        previous = std::move(kept);
    }

    const int64_t household = req.me().householdId;
    json items = json::array();
    if (!all.items.empty()) {
        const auto pantry = pantry::load(req.db, household);
        for (const auto& t : all.items) {
            items.push_back({{"name", t.name},
                             {"detail", nullptr},
                             {"already", pantry::covers(pantry, t.name).value_or(false)},
                             {"qty", number(t.qty)},
                             {"unit", orNull(t.unit)},
                             {"size", orNull(t.size)},
                             {"product", orNull(t.product)},
                             {"unsure", t.unsure}});
        }
    }

    db::Transaction tx(req.db);
    // What a receipt says things cost is the household's price from now on.
    for (const auto& t : all.items) {
        if (!t.price || *t.price <= 0 || t.qty <= 0) continue;
        const std::string key = heuristics::grocery::itemKey(t.name);
        if (key.empty()) continue;
        const double each = std::round(*t.price / t.qty * 100) / 100;
        if (each > 0 && each <= 10000) shopping::setPrice(req.db, household, {key, each, t.product, t.size, "receipt", ""});
    }
    const int64_t reviewId = req.db.insert(
        "INSERT INTO receipt_readings (household_id, user_id, created_at, source, images, store, via, items, unreadable) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {household, req.me().id, nowStamp(), source, static_cast<int64_t>(files.size()),
         db::opt(all.store), std::string("ocr"), items.dump(),
         static_cast<int64_t>(all.unreadable)});
    tx.commit();

    json answer = {{"items", items}, {"via", "ocr"}, {"review_id", reviewId}, {"unreadable", all.unreadable}};
    if (all.store) answer["store"] = *all.store;
    return answer;
}

json review(Request& req) {
    const int64_t id = req.ids.at(0);
    if (req.http.body.size() > kMaxReviewBytes) throw ApiError(413, "That review is too long.");
    const auto& body = req.body();
    const auto owner = req.db.scalarInt("SELECT household_id FROM receipt_readings WHERE id = ?", {id});
    // Another household's reading is not found rather than forbidden: its id says nothing.
    if (!owner || *owner != req.me().householdId) throw ApiError(404, "No such receipt reading.");
    if (body.contains("client") && body["client"].is_object())
        req.db.run("UPDATE receipt_readings SET client = ? WHERE id = ?", {body["client"].dump(), id});
    if (body.contains("outcome") && body["outcome"].is_object())
        req.db.run("UPDATE receipt_readings SET outcome = ?, reviewed_at = ? WHERE id = ?",
                   {body["outcome"].dump(), nowStamp(), id});
    return json::object();
}

}  // namespace

void addPantryReceiptRoutes(Router& router) {
    router.add("POST", "pantry/receipt", Access::Member, readReceipt);
    router.add("POST", "pantry/receipt/:id/review", Access::Member, review);
}

}  // namespace kw
