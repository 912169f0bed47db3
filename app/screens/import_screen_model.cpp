/*
 * Runs the import page as a set of stages held as text in m_stage: form, preview, running and
 * done. The user supplies pasted links or a file, taken from the route's params or from the
 * platform picker. preview starts a server job and shows what it found. start then runs the job
 * batch by batch until it is done. stop, leave and reset halt that loop through m_stopped and
 * m_run. Opening with a job id reloads that job and lands on preview or done. Each async step
 * holds a QPointer and drops its result if the model is gone.
 */
#include "import_screen_model.h"

#include "api/api_exception.h"
#include "api/import_api.h"
#include "app.h"
#include "core/platform.h"
#include "core/router.h"
#include "state/sites.h"
#include "util/toasts.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A json job with 3 recipes and 5 links reads "3 with full data, 5 as links"; any other format
// reads "links".
QString kindOf(const ImportJob &job)
{
    if (job.format == QLatin1String("pdf"))
        return QStringLiteral("links found in the PDF");
    if (job.format == QLatin1String("paprika"))
        return QStringLiteral("Paprika recipes with full data");
    if (job.format == QLatin1String("json"))
        return QStringLiteral("%1 with full data, %2 as links")
            .arg(job.count(QStringLiteral("recipes")))
            .arg(job.count(QStringLiteral("links")));
    return QStringLiteral("links");
}

// Tags soup and quick with message "timeout" give the detail "#soup #quick · timeout"; an empty
// message is left out.
QVariantList rows(const QList<ImportItem> &items)
{
    QVariantList out;
    for (const ImportItem &i : items) {
        QStringList parts;
        QStringList tags;
        for (const QString &t : i.tags)
            tags.append(QLatin1Char('#') + t);
        if (!tags.isEmpty())
            parts.append(tags.join(QLatin1Char(' ')));
        if (i.message && !i.message->isEmpty())
            parts.append(*i.message);
        out.append(QVariantMap{{QStringLiteral("label"), i.label()},
                               {QStringLiteral("status"), i.status},
                               {QStringLiteral("detail"), parts.join(QStringLiteral(" · "))}});
    }
    return out;
}

} // namespace

ImportScreenModel::ImportScreenModel(QObject *parent) : PageModel(parent) {}

void ImportScreenModel::connectHolders()
{
    // A change to the site list re-emits changed, so siteChoices is read again.
    connect(m_app->sites(), &SitesNotifier::changed, this, &ImportScreenModel::changed);
}

QStringList ImportScreenModel::siteChoices() const
{
    QStringList out;
    if (m_app)
        for (const RecipeSite &s : m_app->sites()->sites().value)
            out.append(s.name);
    // These two fixed choices always follow the user's sites; chooseSite relies on that order.
    out.append(QStringLiteral("Site catalog & my sites…"));
    out.append(QStringLiteral("Another website…"));
    return out;
}

void ImportScreenModel::chooseSite(int index)
{
    if (!m_app)
        return;
    const QList<RecipeSite> &sites = m_app->sites()->sites().value;
    // With 3 sites, indexes 0 to 2 open that site, 3 opens the catalog and 4 opens a blank site
    // page; any other index does nothing.
    if (index >= 0 && index < sites.size())
        m_app->router()->push(QStringLiteral("/import/site?url=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(sites[index].url)));
    else if (index == sites.size())
        m_app->router()->push(QStringLiteral("/import/sites"));
    else if (index == sites.size() + 1)
        m_app->router()->push(QStringLiteral("/import/site"));
}

ImportScreenModel::~ImportScreenModel() { m_stopped = true; }

void ImportScreenModel::setPastedText(const QString &text)
{
    if (text == m_pasted)
        return;
    m_pasted = text;
    emit pastedTextChanged();
}

void ImportScreenModel::setTagText(const QString &text)
{
    if (text == m_tags)
        return;
    m_tags = text;
    emit tagTextChanged();
}

QStringList ImportScreenModel::tagList(const QString &text)
{
    // Splits on commas, semicolons and bars and drops blank pieces: "soup, ;quick | " gives soup
    // and quick.
    static const QRegularExpression separators(QStringLiteral("[,;|]"));
    QStringList out;
    for (const QString &piece : text.split(separators)) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString ImportScreenModel::previewHeadline() const
{
    if (!m_job)
        return {};
    const qint64 total = m_job->total();
    // A total of 1 reads "1 recipe found", and 2 reads "2 recipes found".
    return QStringLiteral("%1 recipe%2 found (%3).").arg(total).arg(total == 1 ? "" : "s").arg(kindOf(*m_job));
}

QStringList ImportScreenModel::tagChips() const
{
    QStringList out;
    if (m_job)
        for (const auto &[name, count] : m_job->tags)
            out.append(QStringLiteral("#%1 · %2").arg(name).arg(count));
    return out;
}

QVariantList ImportScreenModel::previewItems() const { return m_job ? rows(m_job->preview) : QVariantList(); }

QString ImportScreenModel::moreLine() const
{
    // No line once the preview covers the whole job; a total of 40 with 10 previewed reads "… and
    // 30 more".
    if (!m_job || m_job->preview.size() >= m_job->total())
        return {};
    return QStringLiteral("… and %1 more").arg(m_job->total() - m_job->preview.size());
}

QString ImportScreenModel::progressHeadline() const
{
    // An error takes precedence over the stage, so a stopped or failed import shows its message in
    // the headline.
    if (!m_error.isEmpty())
        return m_error;
    if (m_stage == QLatin1String("running"))
        return QStringLiteral("Importing…");
    if (!m_job || m_job->failedCount() < 1)
        return QStringLiteral("Import finished");
    return QStringLiteral("Import finished — %1 could not be fetched").arg(m_job->failedCount());
}

double ImportScreenModel::progress() const
{
    // No job, or a job with no items, counts as complete; the clamp keeps the value at most 1.0,
    // so 12 done of 10 gives 1.0.
    if (!m_job || m_job->total() <= 0)
        return 1.0;
    return std::clamp(double(m_job->done()) / double(m_job->total()), 0.0, 1.0);
}

QString ImportScreenModel::progressLine() const
{
    if (!m_job)
        return {};
    const ImportJob &j = *m_job;
    QString line = QStringLiteral("%1 / %2 processed — %3 imported, ").arg(j.done()).arg(j.total()).arg(j.imported());
    // The updated count appears only when at least one recipe was updated.
    if (j.updated() >= 1)
        line += QStringLiteral("%1 updated, ").arg(j.updated());
    line += QStringLiteral("%1 already saved, %2 failed").arg(j.skipped()).arg(j.failedCount());
    return line;
}

QVariantList ImportScreenModel::failedItems() const { return m_job ? rows(m_job->failed) : QVariantList(); }

// setStage and setJob emit changed even when nothing differs.
void ImportScreenModel::setStage(const QString &stage)
{
    m_stage = stage;
    emit changed();
}

void ImportScreenModel::setJob(const ImportJob &job)
{
    m_job = job;
    emit changed();
}

void ImportScreenModel::open(const QVariantMap &params)
{
    setPastedText(params.value(QStringLiteral("text")).toString());
    const QString file = params.value(QStringLiteral("file")).toString();
    if (!file.isEmpty()) {
        const QString path = QUrl(file).isLocalFile() ? QUrl(file).toLocalFile() : file;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            m_fileBytes = f.readAll();
            const QString name = QFileInfo(path).fileName();
            m_fileName = name.isEmpty() ? QStringLiteral("shared-file") : name;
        } else {
            // A file that cannot be read sets the error, but a job id in the params is still
            // loaded below.
            m_error = QStringLiteral("Could not read the shared file: ") + f.errorString();
        }
        emit changed();
    }
    const QVariant job = params.value(QStringLiteral("job"));
    bool isInt = false;
    const qint64 id = job.toLongLong(&isInt);
    // The job id must be an integer; a missing, null or non-numeric value leaves the page on its
    // form.
    if (!job.isValid() || job.isNull() || !isInt)
        return;
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_busy = true;
    emit changed();
    [](QPointer<ImportScreenModel> self, std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
        QString failure;
        std::optional<ImportJob> loaded;
        try {
            loaded = co_await api::importStatus(client, id);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        self->m_busy = false;
        if (loaded) {
            self->m_job = loaded;
            // A finished job goes straight to done; any other job lands on preview, from which
            // start runs it.
            self->setStage(loaded->isDone() ? QStringLiteral("done") : QStringLiteral("preview"));
        } else {
            self->m_error = failure;
            emit self->changed();
        }
    }(QPointer<ImportScreenModel>(this), client, id);
}

void ImportScreenModel::chooseFile()
{
    // Needs the platform's picker and no request in flight.
    if (!m_app || !m_app->platform().fileSelection || m_busy)
        return;
    [](QPointer<ImportScreenModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        QStringList picked;
        const QString title = QStringLiteral("Choose a file to import");
        const QStringList types = QStringLiteral("pdf json txt csv paprikarecipes paprikarecipe zip").split(QLatin1Char(' '));
        try {
            picked = co_await app->platform().fileSelection->pickFiles(title, types, false);
        } catch (const std::exception &) {
            picked = {QString()}; // the filtered picker failed: ask again without a filter
        }
        // A single empty path, set by the catch above or returned by the picker, asks again with
        // no file types.
        if (picked.size() == 1 && picked.first().isEmpty() && app) {
            try {
                picked = co_await app->platform().fileSelection->pickFiles(title, {}, false);
            } catch (const std::exception &e) {
                if (self) {
                    self->m_error = QStringLiteral("Could not open that file: ") + QString::fromUtf8(e.what());
                    emit self->changed();
                }
                co_return;
            }
        }
        // A cancelled picker gives an empty list, and nothing changes.
        if (!self || picked.isEmpty())
            co_return;
        self->loadFile(picked.first());
    }(QPointer<ImportScreenModel>(this), m_app);
}

void ImportScreenModel::loadFile(const QString &given)
{
    const QString path = QUrl(given).isLocalFile() ? QUrl(given).toLocalFile() : given;
    QFile f(path);
    // A refused or empty file sets the error and keeps any file chosen before.
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Could not open that file: ") + f.errorString();
        emit changed();
        return;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) {
        m_error = QStringLiteral("The picker returned an empty file.");
        emit changed();
        return;
    }
    m_fileBytes = bytes;
    m_fileName = QFileInfo(path).fileName();
    m_error.clear();
    emit changed();
}

void ImportScreenModel::removeFile()
{
    m_fileBytes.reset();
    m_fileName.reset();
    emit changed();
}

void ImportScreenModel::preview()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    // Pasted text that is only whitespace counts as nothing.
    if (!m_fileBytes && m_pasted.trimmed().isEmpty()) {
        m_error = QStringLiteral("Choose a file or paste some links first.");
        emit changed();
        return;
    }
    m_busy = true;
    m_error.clear();
    emit changed();
    [](QPointer<ImportScreenModel> self, std::shared_ptr<ApiClient> client, std::optional<QByteArray> bytes,
       std::optional<QString> name, QString text, QStringList tags) -> QCoro::Task<void> {
        std::optional<ImportJob> job;
        QString failure;
        try {
            // A file takes precedence over pasted text; only one of them is sent, along with the
            // tags parsed from the tag box.
            if (bytes)
                job = co_await api::importStartFile(client, *bytes, name, tags);
            else
                job = co_await api::importStart(client, text, std::nullopt, tags);
        } catch (const ApiException &e) {
            // The API's own error text is shown as it is; other exceptions get a prefix.
            failure = e.error();
        } catch (const std::exception &e) {
            failure = QStringLiteral("Something went wrong: ") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        self->m_busy = false;
        if (job) {
            self->m_job = job;
            self->setStage(QStringLiteral("preview"));
        } else {
            self->m_error = failure;
            emit self->changed();
        }
    }(QPointer<ImportScreenModel>(this), client, m_fileBytes, m_fileName, m_pasted, tagList(m_tags));
}

void ImportScreenModel::start()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || !m_job)
        return;
    m_stopped = false;
    m_error.clear();
    // Bumping m_run makes a loop left over from an earlier start exit at its next check.
    const quint64 run = ++m_run;
    setStage(QStringLiteral("running"));
    [](QPointer<ImportScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       quint64 run) -> QCoro::Task<void> {
        // One batch after another, at once: the server paces the work.
        while (self && self->m_run == run && !self->m_stopped && self->m_shown && !self->m_job->isDone()) {
            const qint64 id = self->m_job->id;
            std::optional<ImportJob> next;
            QString failure;
            try {
                next = co_await api::importRun(client, id);
            } catch (const std::exception &e) {
                failure = failureText(e);
            }
            // A newer start or a reset owns the page now, so this loop leaves without touching it.
            if (!self || self->m_run != run)
                co_return;
            if (!next) {
                // After stop, a failing batch keeps stop's message instead of replacing it.
                if (!self->m_stopped) {
                    self->m_error = QStringLiteral("Import stopped: ") + failure;
                    self->setStage(QStringLiteral("done"));
                }
                co_return;
            }
            self->setJob(*next);
        }
        // The library is invalidated only when the loop ended because the job is done, not after
        // stop, leave or a reset.
        if (!self || self->m_run != run || self->m_stopped || !self->m_shown)
            co_return;
        if (app)
            app->invalidateLibrary();
        self->setStage(QStringLiteral("done"));
    }(QPointer<ImportScreenModel>(this), m_app, client, run);
}

// Only raises the flag: the batch already sent still finishes and its counts are shown, then the
// loop exits without invalidating the library.
void ImportScreenModel::stop()
{
    if (m_stage != QLatin1String("running"))
        return;
    m_stopped = true;
    m_error = QStringLiteral("Import stopped — what was already imported stays.");
    setStage(QStringLiteral("done"));
}

void ImportScreenModel::cancelPreview()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (client && m_job) {
        // The server job is deleted in the background, while the local state below resets at once
        // whatever the outcome.
        [](std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
            try {
                co_await api::importDelete(client, id);
            } catch (...) {
                // A job left behind does no harm; it is never run.
            }
        }(client, m_job->id);
    }
    m_job.reset();
    setStage(QStringLiteral("form"));
}

void ImportScreenModel::reset()
{
    // Stopping and bumping m_run end any run loop; the file and pasted text are cleared, but the
    // tag text is kept.
    m_stopped = true;
    ++m_run;
    m_job.reset();
    m_fileBytes.reset();
    m_fileName.reset();
    setPastedText(QString());
    m_error.clear();
    setStage(QStringLiteral("form"));
}

void ImportScreenModel::leave()
{
    // Clearing m_shown ends a running loop without marking the import done or invalidating the
    // library.
    m_shown = false;
    m_stopped = true;
}
