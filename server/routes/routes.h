/*
 * Declares, for each API route file, the function that adds its routes to a Router, plus
 * updateOffer. addAllRoutes calls all 28 of those functions once each, in the order they are
 * declared. Router, ServerConfig and db::Database are only forward-declared, so including this
 * header pulls in nothing beyond the JSON forward declarations.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kw {
class Router;
struct ServerConfig;
namespace db {
class Database;
}

// The desktop build on offer: what administrators published, else --update-json. "app/version"
// and the download page both read it here, so they cannot disagree.
std::optional<nlohmann::json> updateOffer(db::Database& db, const ServerConfig& config);

void addAuthRoutes(Router& router);
void addAccountRoutes(Router& router);
void addAdminRoutes(Router& router);
void addSiteRoutes(Router& router);
void addLogRoutes(Router& router);
void addAppRoutes(Router& router);
void addDuplicateRoutes(Router& router);
void addFixQueueRoutes(Router& router);
void addRecipeRoutes(Router& router);
void addCookLogRoutes(Router& router);
void addCollectionRoutes(Router& router);
void addTagRoutes(Router& router);
void addActivityRoutes(Router& router);
void addHubRoutes(Router& router);
void addPlanRoutes(Router& router);
void addPlanAutoRoutes(Router& router);
void addConductRoutes(Router& router);
void addHouseholdRoutes(Router& router);
void addGroceryRoutes(Router& router);
void addPantryRoutes(Router& router);
void addShoppingRoutes(Router& router);
void addPantryPhotoRoutes(Router& router);
void addPantryReceiptRoutes(Router& router);
void addKrogerRoutes(Router& router);
void addExtractRoutes(Router& router);
void addImportRoutes(Router& router);
void addSiteListRoutes(Router& router);
void addIntegrationRoutes(Router& router);

// A route file's routes are added only when its function is both declared above and called here.
// The sign-up and report pages take an httplib::Server directly and are not part of this list.
inline void addAllRoutes(Router& router) {
    addAuthRoutes(router);
    addAccountRoutes(router);
    addAdminRoutes(router);
    addSiteRoutes(router);
    addLogRoutes(router);
    addAppRoutes(router);
    addDuplicateRoutes(router);
    addFixQueueRoutes(router);
    addRecipeRoutes(router);
    addCookLogRoutes(router);
    addCollectionRoutes(router);
    addTagRoutes(router);
    addActivityRoutes(router);
    addHubRoutes(router);
    addPlanRoutes(router);
    addPlanAutoRoutes(router);
    addConductRoutes(router);
    addHouseholdRoutes(router);
    addGroceryRoutes(router);
    addPantryRoutes(router);
    addShoppingRoutes(router);
    addPantryPhotoRoutes(router);
    addPantryReceiptRoutes(router);
    addKrogerRoutes(router);
    addExtractRoutes(router);
    addImportRoutes(router);
    addSiteListRoutes(router);
    addIntegrationRoutes(router);
}
}  // namespace kw
