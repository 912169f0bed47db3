#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One share on the public recipe hub, as lists show it.
struct HubEntry
{
    qint64 id = 0;
    QString title;
    QString course = QStringLiteral("main");
    QString handle; // the sharing cook's handle
    qint64 downloads = 0; // saves into libraries
    QString sharedAt;
    bool mine = false;
    bool subscribed = false;
    std::optional<QString> image;
    std::optional<double> rating;
    qint64 cooks = 0;
    bool hot = false;

    static HubEntry fromJson(const QJsonObject &o);
    bool operator==(const HubEntry &) const = default;

    // The date part of shared_at.
    QString sharedDay() const { return sharedAt.left(10); }
    // The course key with its first letter upper-cased.
    QString courseLabel() const;
    // "{Course} · {who} · ★ 4.5 · cooked 3× · saved 2× · {day}".
    QString line() const;
};

// The hub strip answer: the newest shares and how many new ones followed cooks posted.
struct HubStrip
{
    QList<HubEntry> items;
    qint64 feedNew = 0;

    static HubStrip fromJson(const QJsonObject &o);
};

// A list of shares (feed and search), non-objects dropped.
QList<HubEntry> hubResults(const QJsonObject &answer);

struct HubIngredient
{
    QString raw;
    std::optional<QString> section;
    bool operator==(const HubIngredient &) const = default;
};

// A cook's photo of how the dish turned out.
struct HubPhoto
{
    QString url;
    QString handle;
    bool mine = false;

    static HubPhoto fromJson(const QJsonObject &o);
    bool operator==(const HubPhoto &) const = default;
};

// One share with its published recipe and the cooks' photos.
struct HubRecipeView
{
    HubEntry entry;
    std::optional<QString> description;
    std::optional<double> servings;
    std::optional<qint64> totalMin;
    std::optional<QString> sourceUrl;
    bool stepsAtSource = false;
    QList<HubIngredient> ingredients;
    QList<QString> steps;
    std::optional<qint64> adaptedFromId;
    std::optional<QString> adaptedFromHandle;
    QList<HubPhoto> photos;

    static HubRecipeView fromJson(const QJsonObject &o);
};

// A cook's page; also the signed-in user's own in "My shares".
struct HubUserPage
{
    QString handle;
    qint64 subscribers = 0;
    qint64 saves = 0;
    qint64 cooks = 0;
    bool subscribed = false;
    bool muted = false;
    bool mine = false;
    QList<HubEntry> recipes;
    QList<QString> subscriptions;

    static HubUserPage fromJson(const QJsonObject &o);
    // "{n} subscriber{s}{ · saved {saves}×}{ · cooked {cooks}×}".
    QString statsLine() const;
};

// Photo list of a photo action's answer.
QList<HubPhoto> hubPhotos(const QJsonObject &answer);
