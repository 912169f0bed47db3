#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class AppState;
class ApiClient;

// The one-time "share it to the hub?" offer after a recipe turned out well.
namespace hub_nudge {

inline const QString storeKey = QStringLiteral("hub_nudged");
inline constexpr int keep = 200;
// After the message that a cook was logged has been read.
inline constexpr int delayMs = 2500;

// The stored list after nudging for `id`: the first 200 stored ids, then this one.
QStringList withNudged(const QStringList &stored, const QString &id);

// Offers sharing the recipe, once per recipe: "Share" shares it without a photo.
void maybe(AppState *app, std::shared_ptr<ApiClient> client, qint64 recipeId);

} // namespace hub_nudge
