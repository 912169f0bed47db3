#pragma once

namespace kw {
class Router;

void addAuthRoutes(Router& router);
void addSiteRoutes(Router& router);
void addLogRoutes(Router& router);
void addAppRoutes(Router& router);

inline void addAllRoutes(Router& router) {
    addAuthRoutes(router);
    addSiteRoutes(router);
    addLogRoutes(router);
    addAppRoutes(router);
}
}  // namespace kw
