/*
 * Reads and writes the signed-in user's record: a missing id reads as 0, and an absent name is
 * written as JSON null.
 */
#include "user.h"

#include "json_read.h"

AppUser AppUser::fromJson(const QJsonObject &o)
{
    AppUser u;
    u.id = json::integer(o.value(QStringLiteral("id"))).value_or(0);
    u.email = json::text(o.value(QStringLiteral("email")));
    u.name = json::optText(o.value(QStringLiteral("name")));
    u.isAdmin = json::flag(o.value(QStringLiteral("is_admin")));
    return u;
}

QJsonObject AppUser::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("name"), json::orNull(name)},
        {QStringLiteral("is_admin"), isAdmin},
    };
}
