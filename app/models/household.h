#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One thing a household member did.
struct ActivityEvent
{
    qint64 id = 0;
    QString kind; // "recipe_add", "plan_add", "cooked", …
    std::optional<qint64> refId; // the recipe the event is about
    QString title;
    std::optional<QString> detail;
    QString actorName;
    QString createdAt; // as the server writes it, in UTC

    static ActivityEvent fromJson(const QJsonObject &o);

    // `createdAt` read as UTC and turned into local time; `fallback` when unreadable.
    QDateTime when(const QDateTime &fallback) const;
    QDateTime when() const;
    // "just now", "12 min ago", "3 h ago", "5 d ago", "1 mo ago", measured to `now`.
    QString ago(const QDateTime &now) const;
    QString ago() const;
    QString icon() const;
    // "saved", "deleted", "planned", "made" or "".
    QString verb() const;

    bool operator==(const ActivityEvent &) const = default;
};

// The activity answer: the events and the server's time stamp of the moment it answered.
struct ActivityFeed
{
    QList<ActivityEvent> events;
    QString now;

    static ActivityFeed fromJson(const QJsonObject &o);
};

struct HouseholdMember
{
    qint64 id = 0;
    QString name;
    QString email;
    bool isOwner = false;

    static HouseholdMember fromJson(const QJsonObject &o);
    // The name, or the e-mail when there is no name.
    QString shownName() const { return name.isEmpty() ? email : name; }
    // The badge letter: the first of the shown name, upper-cased; "?" when there is none.
    QString initial() const;
};

struct Household
{
    qint64 id = 0;
    QString name;
    bool isOwner = false;
    std::optional<QString> inviteCode;
    QList<HouseholdMember> members;

    static Household fromJson(const QJsonObject &o);
};

// What joining answered: the household now joined and how much of the joiner's data moved in.
struct HouseholdJoinResult
{
    Household household;
    qint64 recipes = 0;
    qint64 plan = 0;
    qint64 grocery = 0;

    // "Moved in: 1 recipe, 0 planned meals, 2 grocery lines."
    QString summary() const;
};
