#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One recipe of a group of look-alikes.
struct DuplicateRecipe
{
    qint64 id = 0;
    QString title;
    std::optional<QString> sourceHost;
    std::optional<QString> imageUrl;
    QString createdAt;
    qint64 ingredientCount = 0;
    qint64 stepCount = 0;
    bool hasNotes = false;
    bool isFavorite = false;
    qint64 cookedCount = 0;
    std::optional<double> rating;
    QStringList tags;
    QStringList collections;

    static DuplicateRecipe fromJson(const QJsonObject &o);
    // "site · 8 ingredients · 4 steps · added 2026-01-02 · ♥ · notes · made 3× · ★ 4.5 · 📖 A, B"
    QString meta() const;
};

struct DuplicateGroup
{
    QString reason;
    QString key;
    QList<DuplicateRecipe> recipes;

    static DuplicateGroup fromJson(const QJsonObject &o);
    // The copy to keep: favourites, then notes, then most cooked, then most tags, then oldest.
    qint64 bestId() const;
};
