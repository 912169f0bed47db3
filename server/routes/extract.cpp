// "extract": one recipe, not yet saved, from a web address (fetched here, or the page the
// program fetched itself), from text; "extract/image": the text on a picture of a recipe.
#include <httplib.h>

#include "core/api.h"
#include "core/json_util.h"
#include "core/request_log.h"
#include "db/database.h"
#include "heuristics/recipe_extract.h"
#include "ocr/ocr.h"
#include "routes/recipe_input.h"
#include "routes/routes.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// What the program sends of a page it fetched itself; a longer page is cut, as a fetched one is.
constexpr size_t kMaxHtmlBytes = 8u * 1024 * 1024;
// 200 KiB is the most text one recipe may be; a longer text is refused, not cut.
constexpr size_t kMaxTextBytes = 200u * 1024;

// Writes one line of the form "extract <what>: note; note;", capped at 2000 bytes. Nothing is
// logged when there are no notes.
void logMisses(const std::string& what, const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    std::string line = "extract " + what + ":";
    for (const auto& n : notes) line += " " + n + ";";
    requestlog::line(line.substr(0, 2000));
}

// If the extracted recipe cannot be read as a recipe, that ApiError is swallowed and no duplicate
// is reported, so the extraction itself still succeeds.
std::optional<int64_t> duplicateOf(Request& req, const json& recipe) {
    try {
        const auto rec = readRecipeCore(recipe, json(), std::nullopt);
        return recipes::findDuplicate(req.db, req.me().householdId, rec.sourceUrl, rec.title, rec.ingredients);
    } catch (const ApiError&) {
        return std::nullopt;
    }
}

json fromUrl(Request& req, const json& body) {
    const std::string url = trim(readText(body, "url").value_or(""));
    if (!fetch::parseAddress(url)) badRequest("That is not a web address (it must start with http:// or https://).");

    // A page the household already saved is not fetched again.
    if (auto existing = recipes::findDuplicate(req.db, req.me().householdId, url, "", {}))
        return {{"recipe", recipes::recipeJson(req.db, *existing, std::nullopt, true, req.mediaBase())},
                {"existing_id", *existing},
                {"via", "library"}};

    std::string html, pageUrl = url, via;
    bool cut = false;
    // HTML sent by the program is used instead of fetching, and it is cut to the same 8 MiB limit.
    if (auto it = body.find("html"); it != body.end() && it->is_string()) {
        html = it->get<std::string>();
        if (html.size() > kMaxHtmlBytes) {
            html.resize(kMaxHtmlBytes);
            cut = true;
        }
        via = "client";
    } else {
        // A page the server fetches itself may end at a different address, and that address is
        // then used for extraction, the host in the logs and the check for a page already saved.
        auto page = fetch::fetchPage(url, fetchPolicyFor(req.db, req.me().householdId));
        html = std::move(page.body);
        pageUrl = page.url;
        cut = page.cut;
    }
    // A page that is blank after trimming is refused before extraction is tried.
    if (trim(html).empty()) throw ApiError(422, "The page came back empty.");
    auto found = heuristics::extractFromHtml(html, pageUrl);
    if (!found) {
        requestlog::line("extract " + recipes::hostOf(pageUrl) + ": no recipe on the page" + (cut ? " (cut at 8 MB)" : ""));
        throw ApiError(422, "No recipe found on that page.");
    }
    logMisses(recipes::hostOf(pageUrl), found->notes);
    json answer = {{"recipe", found->recipe}, {"via", via}};
    // A link that redirected can still lead to a page already saved.
    if (auto existing = duplicateOf(req, found->recipe)) answer["existing_id"] = *existing;
    return answer;
}

json fromText(Request& req, const json& body) {
    std::string text = readText(body, "text").value_or("");
    // The length is checked on the raw text, before trimming, so surrounding whitespace counts
    // toward the limit.
    if (text.size() > kMaxTextBytes) badRequest("That text is too long for one recipe.");
    const std::string source = readText(body, "source").value_or("text");
    if (trim(text).empty()) badRequest("There is no text to read.");
    auto found = heuristics::extractFromText(text);
    if (!found) throw ApiError(422, "Could not make out a recipe in that text — it needs a title, ingredients and steps.");
    logMisses("text", found->notes);
    // The text is sent back with the recipe. A "source" of "photo" marks the result as coming from
    // OCR; any other value, or none, marks it as text.
    json answer = {{"recipe", found->recipe}, {"text", text}, {"via", source == "photo" ? "ocr" : "text"}};
    if (auto existing = duplicateOf(req, found->recipe)) answer["existing_id"] = *existing;
    return answer;
}

json extract(Request& req) {
    const auto& body = req.body();
    // When a "text" string is present, it wins over "url".
    if (body.contains("text") && body["text"].is_string()) return fromText(req, body);
    if (body.contains("url")) return fromUrl(req, body);
    badRequest("Send a \"url\" or a \"text\".");
}

// Lines in reading order; a blank line between blocks keeps headings apart from lists.
std::string pictureText(const std::vector<ocr::Line>& lines) {
    std::string out;
    int block = lines.empty() ? 0 : lines.front().block;
    for (const auto& l : lines) {
        if (trim(l.text).empty()) continue;
        if (l.block != block && !out.empty()) out += "\n";
        block = l.block;
        out += l.text + "\n";
    }
    return out;
}

json extractImage(Request& req) {
    if (!req.http.has_file("image")) badRequest("Send the picture as the form field \"image\".");
    const auto& file = req.http.get_file_value("image");
    if (file.content.empty()) badRequest("The picture is empty.");
    ocr::Limits limits;
    limits.layout = ocr::Layout::Page;
    limits.maxBytes = 20u * 1024 * 1024;
    const std::string text = pictureText(ocr::readText(file.content, limits));
    // "ocr_only" is read as a form field and counts only when it is exactly "1" after trimming.
    const bool ocrOnly = req.http.has_file("ocr_only") && trim(req.http.get_file_value("ocr_only").content) == "1";
    json answer = {{"text", text}};
    // When only OCR is wanted, or nothing was read, the answer is the text alone. If no recipe can
    // be made out, the text is still returned without a "recipe".
    if (ocrOnly || trim(text).empty()) return answer;
    if (auto found = heuristics::extractFromText(text)) {
        answer["recipe"] = found->recipe;
        answer["via"] = "ocr";
    }
    return answer;
}

}  // namespace

// Both routes are open to any household member.
void addExtractRoutes(Router& router) {
    router.add("POST", "extract", Access::Member, extract);
    router.add("POST", "extract/image", Access::Member, extractImage);
}

}  // namespace kw
