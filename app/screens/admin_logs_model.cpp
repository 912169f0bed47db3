/*
 * Backs the admin log viewer: it loads a page of server log records filtered by level, source and
 * search text, adds older pages on demand, and turns records into row and detail maps for the
 * screen. Changing the level, the source or the search reloads the list, and a timer reloads it on
 * each interval while auto refresh is on. A generation counter ties each answer to the load that
 * asked for it. A slow answer therefore never overwrites a newer list, and older pages are never
 * appended to a list that has since been replaced.
 */
#include "admin_logs_model.h"

#include "api/admin_api.h"
#include "api/api_exception.h"
#include "app.h"

#include <QJsonDocument>

// m_level indexes this list. Index 0 is "debug", which emptyText treats as no level filter.
const QStringList AdminLogsModel::levels{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warn"),
                                         QStringLiteral("error")};

AdminLogsModel::AdminLogsModel(QObject *parent) : PageModel(parent)
{
    // The timer is only configured here; setAutoRefresh starts and stops it, and each timeout runs
    // a full load.
    m_timer.setInterval(refreshMs);
    connect(&m_timer, &QTimer::timeout, this, &AdminLogsModel::load);
}

void AdminLogsModel::setLevelIndex(int index)
{
    // An out-of-range index or the current one is ignored, so re-sending the same choice does not
    // reload.
    if (index < 0 || index >= levels.size() || index == m_level)
        return;
    m_level = index;
    emit filtersChanged();
    load();
}

void AdminLogsModel::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit filtersChanged();
    load();
}

void AdminLogsModel::applySearch(const QString &text)
{
    // There is no equality check, so applying the same search again still reloads.
    m_search = text.trimmed();
    emit filtersChanged();
    load();
}

void AdminLogsModel::setAutoRefresh(bool on)
{
    if (on == autoRefresh())
        return;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    emit filtersChanged();
}

QString AdminLogsModel::statsLineFor(const LogStats &s)
{
    // Until stats have arrived, the line reads "Loading…".
    if (!s.known)
        return QStringLiteral("Loading…");
    return QStringLiteral("Last 24 h: %1 errors · %2 warnings · %3 info · %4 debug — %5 rows kept. Times are UTC.")
        .arg(s.error).arg(s.warn).arg(s.info).arg(s.debug).arg(s.total);
}

QString AdminLogsModel::emptyText() const
{
    return m_level == 0 && m_source.isEmpty() && m_search.isEmpty() ? QStringLiteral("Nothing logged yet.")
                                                                     : QStringLiteral("Nothing matches these filters.");
}

QVariantMap AdminLogsModel::rowFor(const LogEntry &e)
{
    QString icon = QStringLiteral("info");
    QString tone = QStringLiteral("primary");
    if (e.level == QLatin1String("error")) {
        icon = QStringLiteral("error");
        tone = QStringLiteral("error");
    } else if (e.level == QLatin1String("warn")) {
        icon = QStringLiteral("warning");
        tone = QStringLiteral("amber");
    } else if (e.level == QLatin1String("debug")) {
        icon = QStringLiteral("bug");
        tone = QStringLiteral("muted");
    }
    // The user's address is cut at "@", so "cook@…" appears as "cook".
    QString meta = e.source + QStringLiteral(" · ") + e.tag;
    if (e.userEmail && !e.userEmail->isEmpty())
        meta += QStringLiteral(" · ") + e.userEmail->section(QLatin1Char('@'), 0, 0);
    meta += QStringLiteral(" · ") + e.shortTime();
    // Only debug rows are muted; any level other than error, warn or debug keeps the info icon and
    // primary tone.
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("message"), e.message},
            {QStringLiteral("meta"), meta},
            {QStringLiteral("muted"), e.level == QLatin1String("debug")}};
}

QVariantList AdminLogsModel::rows() const
{
    QVariantList out;
    for (const LogEntry &e : m_entries)
        out.append(rowFor(e));
    return out;
}

QVariantMap AdminLogsModel::details(int index) const
{
    // An out-of-range index gives an empty map.
    if (index < 0 || index >= m_entries.size())
        return {};
    const LogEntry &e = m_entries.at(index);
    const QVariantMap row = rowFor(e);
    QVariantList pairs;
    // Empty values leave their pair out, so the sheet lists only fields that have a value.
    auto add = [&](const QString &label, const QString &value) {
        if (!value.isEmpty())
            pairs.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    };
    add(QStringLiteral("Time"), e.ts + QStringLiteral(" UTC"));
    add(QStringLiteral("Device time"), e.clientTs.value_or(QString()));
    add(QStringLiteral("Source"), e.source + QStringLiteral(" · ") + e.tag);
    add(QStringLiteral("User"), e.userEmail.value_or(QString()));
    add(QStringLiteral("Request"), e.request);
    add(QStringLiteral("Version"), e.version);
    add(QStringLiteral("Platform"), e.platform);
    add(QStringLiteral("Device"), e.device);
    add(QStringLiteral("IP"), e.ip);
    return {{QStringLiteral("level"), e.level.toUpper()},
            {QStringLiteral("icon"), row.value(QStringLiteral("icon"))},
            {QStringLiteral("tone"), row.value(QStringLiteral("tone"))},
            {QStringLiteral("message"), e.message},
            {QStringLiteral("pairs"), pairs},
            {QStringLiteral("json"), e.details ? detailsJson(*e.details) : QString()}};
}

QString AdminLogsModel::detailsJson(const QJsonObject &details)
{
    // Qt indents by four spaces; two keep deep details readable in the sheet.
    const QStringList lines = QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Indented)).split(QLatin1Char('\n'));
    QStringList out;
    for (const QString &line : lines) {
        qsizetype n = 0;
        while (n < line.size() && line.at(n) == QLatin1Char(' '))
            ++n;
        // Leading spaces are halved: eight spaces become four, and an odd count rounds down.
        out.append(QString(n / 2, QLatin1Char(' ')) + line.mid(n));
    }
    // Trimming drops the trailing newline that the indented output ends with.
    return out.join(QLatin1Char('\n')).trimmed();
}

void AdminLogsModel::setEntries(QList<LogEntry> entries)
{
    // Records are compared by id and timestamp only. An auto refresh that returns the same records
    // therefore emits no rowsChanged and the list is not rebuilt, though the new records are still
    // stored.
    const bool same = entries.size() == m_entries.size()
                      && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
                                    [](const LogEntry &a, const LogEntry &b) { return a.id == b.id && a.ts == b.ts; });
    m_entries = std::move(entries);
    if (!same)
        emit rowsChanged();
}

void AdminLogsModel::load()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // Each load takes a new generation, and any earlier load still in flight drops its answer.
    const int generation = ++m_generation;
    m_loading = true;
    emit changed();
    // An empty filter is sent as none, so the server applies no source or search filter.
    const std::optional<QString> source = m_source.isEmpty() ? std::nullopt : std::optional(m_source);
    const std::optional<QString> search = m_search.isEmpty() ? std::nullopt : std::optional(m_search);
    [](QPointer<AdminLogsModel> self, std::shared_ptr<ApiClient> client, QString level, std::optional<QString> source,
       std::optional<QString> search, int generation) -> QCoro::Task<void> {
        std::optional<LogPage> page;
        QString failure;
        try {
            page = co_await api::adminLogs(client, level, source, search, std::nullopt);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // Only the newest load's answer is shown.
        if (!self || generation != self->m_generation)
            co_return;
        // Loading flags change only for the newest load, so an outdated answer cannot end the
        // spinner early.
        self->m_loading = false;
        self->m_loaded = true;
        if (page) {
            self->setEntries(page->entries);
            self->m_stats = page->stats;
            // A short page means there is nothing older, so loadOlder stops asking.
            self->m_end = page->entries.size() < api::logPageSize;
            self->m_error.clear();
        } else {
            // A failed load empties the list and shows the error in its place.
            self->setEntries({});
            self->m_error = failure;
        }
        emit self->changed();
    }(this, client, levels.at(m_level), source, search, generation);
}

void AdminLogsModel::loadOlder()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Older records load only one request at a time, only for an existing list, and only while
    // more may exist.
    if (!client || m_loadingOlder || m_end || m_entries.isEmpty())
        return;
    m_loadingOlder = true;
    // The current generation is read without being raised, so fetching older records does not
    // cancel a load in flight. A reload started meanwhile still makes this answer stale.
    const int generation = m_generation;
    emit changed();
    const std::optional<QString> source = m_source.isEmpty() ? std::nullopt : std::optional(m_source);
    const std::optional<QString> search = m_search.isEmpty() ? std::nullopt : std::optional(m_search);
    // The id of the last record shown is passed as the point from which older records continue.
    [](QPointer<AdminLogsModel> self, std::shared_ptr<ApiClient> client, QString level, std::optional<QString> source,
       std::optional<QString> search, qint64 before, int generation) -> QCoro::Task<void> {
        std::optional<LogPage> page;
        QString failure;
        try {
            page = co_await api::adminLogs(client, level, source, search, before);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        self->m_loadingOlder = false;
        // A reload meanwhile replaced the list these older records would extend.
        if (generation != self->m_generation) {
            emit self->changed();
            co_return;
        }
        if (page) {
            self->m_entries.append(page->entries);
            emit self->rowsChanged();
            // The stats are refreshed from this answer as well.
            self->m_stats = page->stats;
            self->m_end = page->entries.size() < api::logPageSize;
        } else if (self->m_app) {
            // A failure only shows a toast; the records already listed stay.
            self->m_app->toasts()->show(failure);
        }
        emit self->changed();
    }(this, client, levels.at(m_level), source, search, m_entries.last().id, generation);
}

void AdminLogsModel::clearLog()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](QPointer<AdminLogsModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            // After clearing, the list reloads to show what remains; a failure only shows a toast.
            const int cleared = co_await api::adminLogsClear(client);
            if (app)
                app->toasts()->show(QStringLiteral("Cleared %1 rows.").arg(cleared));
            if (self)
                self->load();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(this, m_app, client);
}
