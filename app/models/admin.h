#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One record of the server's combined log.
struct LogEntry
{
    qint64 id = 0;
    QString ts;
    std::optional<QString> clientTs;
    QString level = QStringLiteral("info");
    QString source = QStringLiteral("server");
    QString tag;
    QString message;
    std::optional<QJsonObject> details;
    std::optional<QString> userEmail;
    QString version;
    QString platform;
    QString device;
    QString ip;
    QString request;

    static LogEntry fromJson(const QJsonObject &o);
    // Month, day, hours and minutes of an ISO time; the whole text when shorter.
    QString shortTime() const;
};

struct LogStats
{
    int error = 0;
    int warn = 0;
    int info = 0;
    int debug = 0;
    int total = 0;
    bool known = false; // statistics have arrived
    static LogStats fromJson(const QJsonValue &v);
};

struct LogPage
{
    QList<LogEntry> entries;
    LogStats stats;
};

// An account as administrators see it.
struct AdminUser
{
    qint64 id = 0;
    QString name;
    QString email;
    bool isAdmin = false;
    bool disabled = false;
    int recipes = 0;
    static AdminUser fromJson(const QJsonObject &o);
};

// The server's settings as its answer reads, with the program's defaults.
struct ServerSettings
{
    bool allowRegistration = true;
    bool krogerEnabled = false;
    int connectedShoppers = 0;
    QString defaultRedirectUri;
    QString krogerClientId;
    bool krogerHasSecret = false;
    QString krogerRedirectUri;
    QString krogerChain = QStringLiteral("Fred Meyer");
    QString krogerCartUrl = QStringLiteral("https://www.fredmeyer.com/cart");
    QString krogerModality = QStringLiteral("PICKUP");
    QString llmProvider = QStringLiteral("anthropic");
    QString llmModel;
    QString llmBaseUrl;
    QString llmDefaultModel;
    bool llmHasKey = false;
    bool instacartHasKey = false;
    static ServerSettings fromJson(const QJsonObject &o);
};

// What a save sends: the secret boxes only when typed, removals only when chosen.
struct ServerSettingsDraft
{
    bool allowRegistration = true;
    QString krogerClientId;
    QString krogerSecret;
    QString krogerRedirectUri;
    QString krogerChain;
    QString krogerModality;
    QString krogerCartUrl;
    QString llmProvider;
    QString llmKey;
    bool llmClearKey = false;
    QString llmModel;
    QString llmBaseUrl;
    QString instacartKey;
    bool instacartClearKey = false;
    QJsonObject toJson() const;
};
