// "pantry/photo": the things a photo of a shelf or of the shopping shows, for the pantry.
#include <httplib.h>

#include "core/api.h"
#include "core/json_util.h"
#include "heuristics/pantry_lines.h"
#include "ocr/ocr.h"
#include "routes/ocr_lines.h"
#include "routes/routes.h"
#include "store/pantry.h"

namespace kw {

namespace {

json detectedJson(const heuristics::PantryThing& t, bool already) {
    return {{"name", t.name},   {"detail", orNull(t.detail)}, {"already", already},  {"qty", number(t.qty)},
            {"unit", nullptr},  {"size", orNull(t.size)},     {"product", nullptr}, {"unsure", t.unsure}};
}

json detect(Request& req) {
    // The file's name is never used: it came from outside and says nothing about the picture.
    if (!req.http.has_file("image")) badRequest("Send the photo as the form field \"image\".");
    const auto lines = ocr::readText(req.http.get_file_value("image").content);
    const auto things = heuristics::pantryThings(readLines(lines));
    json items = json::array();
    if (!things.empty()) {
        const auto pantry = pantry::load(req.db, req.me().householdId);
        for (const auto& t : things) items.push_back(detectedJson(t, pantry::covers(pantry, t.name).value_or(false)));
    }
    return {{"items", items}};
}

}  // namespace

void addPantryPhotoRoutes(Router& router) { router.add("POST", "pantry/photo", Access::Member, detect); }

}  // namespace kw
