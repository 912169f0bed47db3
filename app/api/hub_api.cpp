#include "hub_api.h"

#include "answer_read.h"

namespace api {

QCoro::Task<HubStrip> hubStrip(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("hub/strip");
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route);
    co_return detail::readAnswer(route, [&] { return HubStrip::fromJson(o); });
}

} // namespace api
