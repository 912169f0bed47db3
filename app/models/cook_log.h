#pragma once

#include <QDate>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct Recipe;

// One logged cooking of a recipe.
struct CookLogEntry
{
    qint64 id = 0;
    QString cookedAt; // YYYY-MM-DD
    std::optional<int> rating;
    std::optional<QString> note;
    std::optional<QString> actor;

    static CookLogEntry fromJson(const QJsonObject &o);
};

// A recipe's totals over its cook log.
struct CookLogSummary
{
    qint64 count = 0;
    std::optional<double> rating; // the average
    std::optional<QString> last;

    static CookLogSummary fromJson(const QJsonObject &o);
    static CookLogSummary ofRecipe(const Recipe &r);
    // "Not made yet", or "made 3× · last 5 d ago".
    QString countLabel(const QDate &today = QDate::currentDate()) const;
    // "★ 4.5 · made 3× · last 5 d ago".
    QString label(const QDate &today = QDate::currentDate()) const;
};

struct CookLog
{
    QList<CookLogEntry> entries;
    CookLogSummary summary;
};

// Star i (1 to 5) of a rating: 1 full, 0.5 half, 0 empty (quarters round to the nearer look).
double starFill(std::optional<double> rating, int i);
// "Not again" … "A keeper!", or the hint without a rating.
QString ratingWord(std::optional<int> rating);

// The star rule for QML's star rows.
class StarRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit StarRule(QObject *parent = nullptr) : QObject(parent) {}
    // Rating 0 or less counts as none.
    Q_INVOKABLE static double fill(double rating, int star)
    {
        return starFill(rating > 0 ? std::optional<double>(rating) : std::nullopt, star);
    }
};
