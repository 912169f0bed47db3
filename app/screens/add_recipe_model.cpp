/*
 * Drives the "add recipe" screen: a link, a shared text or pictures of pages go to the server,
 * which extracts an unsaved Recipe that the screen previews until save stores it. Each action sets
 * m_busy and a status, then runs a coroutine that holds the model only through a QPointer and
 * checks it after each await, since the screen may be destroyed meanwhile. Pictures are kept as an
 * ordered page list, with each page's read text cached by path. Reordering or dropping pages
 * therefore re-joins the cached texts without reading the images again.
 */
#include "add_recipe_model.h"

#include "api/api_exception.h"
#include "api/import_api.h"
#include "api/recipe_api.h"
#include "app.h"
#include "core/platform.h"
#include "core/router.h"
#include "services/page_fetch.h"
#include "util/toasts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Only exactly 1 drops the "s": "1 page", "2 pages", "0 pages".
QString plural(qint64 n, const QString &word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QString localPath(const QString &given)
{
    const QUrl url(given);
    return url.isLocalFile() ? url.toLocalFile() : given;
}

// A picture's bytes for reading; one larger than 2400 by 2400 is scaled to fit and sent as a
// JPEG at quality 88, as a phone's picker would hand it over.
QByteArray pictureBytes(const QString &path, QString &name)
{
    // The file is opened first, so a missing or unreadable file throws its own error text before
    // any decoding starts.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size comes from the header without decoding. An unknown size, a small picture or a
    // failed decode all fall through to the raw file bytes. Example: a 4000 by 3000 photo becomes
    // 2400 by 1800.
    if (size.isValid() && (size.width() > 2400 || size.height() > 2400)) {
        // Orientation metadata is applied before scaling, because the re-encoded JPEG would
        // otherwise carry the picture sideways.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            image.scaled(2400, 2400, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG", 88);
            // The name follows the new encoding, so "page.png" is sent as "page.jpg".
            name = QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
            return out;
        }
    }
    return f.readAll();
}

QString fileNameOf(const QString &path)
{
    // Splits on either kind of slash, so both Unix and Windows paths give the bare file name.
    return path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

} // namespace

AddRecipeModel::AddRecipeModel(QObject *parent) : PageModel(parent) {}

void AddRecipeModel::setLink(const QString &link)
{
    if (link == m_link)
        return;
    m_link = link;
    emit linkChanged();
}

// The screen gets file URLs rather than paths, in page order.
QStringList AddRecipeModel::pageUrls() const
{
    QStringList out;
    for (const QString &p : m_pages)
        out.append(QUrl::fromLocalFile(p).toString());
    return out;
}

QString AddRecipeModel::pagesLine() const
{
    const QString count = plural(m_pages.size(), QStringLiteral("page"));
    // Pending means the pages have been read but not yet turned into a recipe.
    if (m_pagesPending)
        return count + QStringLiteral(" ready · take the next with Next page, then tap Read the recipe · hold and drag to reorder · × to drop");
    return count + QStringLiteral(" · add the next with Next page / Add pages · hold and drag to reorder · × to drop");
}

QString AddRecipeModel::readButtonText() const
{
    return QStringLiteral("Read the recipe (") + plural(m_pages.size(), QStringLiteral("page")) + QLatin1Char(')');
}

QString AddRecipeModel::hint() const
{
    // The editing hint appears only after a text or picture read whose result ended in an error.
    if (m_readText && !m_error.isEmpty())
        return QStringLiteral("Tap “Edit text” to tidy what was read, then re-parse.");
    return QStringLiteral("Paste a recipe link, snap a cookbook page, or pick a screenshot — the blog post, the ads and the pop-ups stay behind.");
}

QString AddRecipeModel::readCardTitle() const
{
    // Zero or one page says "image"; "ocr" as the route adds a note that the reading happened on
    // the server.
    const QString what = m_pages.size() < 2 ? QStringLiteral("image") : QStringLiteral("%1 pages").arg(m_pages.size());
    return QStringLiteral("Read from your ") + what
           + (m_via == QLatin1String("ocr") ? QStringLiteral(" (on the server)") : QString());
}

QString AddRecipeModel::readCardSubtitle() const
{
    if (!m_recipe)
        return {};
    return QStringLiteral("%1 ingredients · %2 steps — check them, fix the text if needed, then save.")
        .arg(m_recipe->ingredients.size())
        .arg(m_recipe->steps.size());
}

// Clears every result of the previous attempt and marks the model busy. addPages puts its pages
// and cached texts back right after calling this.
void AddRecipeModel::reset(const QString &status)
{
    m_busy = true;
    m_status = status;
    m_error.clear();
    m_recipe.reset();
    m_existingId.reset();
    m_via.clear();
    m_readText.reset();
    m_pages.clear();
    m_pageTexts.clear();
    m_pagesPending = false;
    emit changed();
}

void AddRecipeModel::finish()
{
    // Once leave has run, busy and the status stay as they were, because nothing is shown any
    // more.
    if (!m_shown)
        return;
    m_busy = false;
    m_status.clear();
    emit changed();
}

void AddRecipeModel::fail(const std::exception &e)
{
    // An ApiException supplies its own message, and any other exception gets a generic prefix.
    // Busy is not cleared here; each caller finishes afterwards.
    if (auto *api = dynamic_cast<const ApiException *>(&e))
        m_error = api->error();
    else
        m_error = QStringLiteral("Something went wrong: ") + QString::fromUtf8(e.what());
    emit changed();
}

// Only the first non-empty parameter is used, in this order: url, then image, then text.
void AddRecipeModel::open(const QVariantMap &params)
{
    const QString url = params.value(QStringLiteral("url")).toString();
    const QStringList images = params.value(QStringLiteral("image")).toStringList();
    const QString text = params.value(QStringLiteral("text")).toString();
    if (!url.isEmpty()) {
        setLink(url);
        fetchLink();
    } else if (!images.isEmpty()) {
        QStringList paths;
        for (const QString &i : images)
            paths.append(localPath(i));
        // Shared pictures are read and parsed at once rather than left pending.
        addPages(paths, true);
    } else if (!text.trimmed().isEmpty()) {
        fromText(text);
    }
}

void AddRecipeModel::fetchLink()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    // A shared text with a sentence around the link is cut down to its first address. When no
    // address is found, the whole field is used as typed.
    QString url = sharelinks::firstUrlIn(m_link).value_or(m_link).trimmed();
    if (url.isEmpty())
        return;
    if (url != m_link)
        setLink(url);
    const QString host = BlockedHosts::hostOf(url);
    reset(QStringLiteral("Fetching the recipe…"));
    [](QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client, QString url, QString host) -> QCoro::Task<void> {
        std::optional<api::Extracted> got;
        // A host already known to refuse server fetching goes straight to fetching on this device.
        bool deviceFetch = BlockedHosts::contains(host);
        try {
            if (!deviceFetch) {
                try {
                    got = co_await api::extract(client, url, std::nullopt);
                } catch (const ApiException &e) {
                    // Only a blocked answer falls back. Any other error goes to the outer catch.
                    // The host is remembered, so later links from it skip the server attempt.
                    if (!e.blocked())
                        throw;
                    BlockedHosts::add(host);
                    deviceFetch = true;
                }
            }
            // If the model is gone by now, the device fetch is skipped and nothing is shown.
            if (deviceFetch && self) {
                self->m_status = QStringLiteral("Fetching from this device…");
                emit self->changed();
                const QString html = co_await pagefetch::fetchPageHtml(QUrl(url));
                if (self) {
                    self->m_status = QStringLiteral("Extracting the recipe…");
                    emit self->changed();
                }
                // The second extract call hands the server the page HTML fetched here, so it does
                // not fetch the page itself.
                got = co_await api::extract(client, url, html);
            }
            if (self && got) {
                self->m_recipe = Recipe::fromJson(got->recipe);
                // An existing id means the server already holds this recipe. Save then refuses,
                // and openExisting leads to the stored copy instead.
                self->m_existingId = got->existingId;
                self->m_via = got->via;
            }
        } catch (const std::exception &e) {
            if (self)
                self->fail(e);
        }
        // finish runs after success and failure alike, so the busy state never sticks while the
        // screen is shown.
        if (self)
            self->finish();
    }(QPointer<AddRecipeModel>(this), client, url, host);
}

void AddRecipeModel::paste()
{
    if (!m_app || m_busy)
        return;
    // A platform without clipboard access gives empty text, which leads to the "no link" toast.
    const QString text = m_app->platform().clipboard ? m_app->platform().clipboard->text() : QString();
    // Takes the first http or https address, up to the next whitespace.
    static const QRegularExpression link(QStringLiteral("https?://\\S+"));
    const auto m = link.match(text);
    if (!m.hasMatch()) {
        m_app->toasts()->show(QStringLiteral("No link on the clipboard."));
        return;
    }
    setLink(m.captured(0));
    fetchLink();
}

void AddRecipeModel::fromText(const QString &text)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    // The link field is cleared so it does not show an address unrelated to this text.
    setLink(QString());
    reset(QStringLiteral("Turning the text into a recipe…"));
    [](QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client, QString text) -> QCoro::Task<void> {
        try {
            const api::Extracted got = co_await api::extractText(client, text, QStringLiteral("text"));
            if (self) {
                self->m_recipe = Recipe::fromJson(got.recipe);
                // The server's cleaned-up text replaces the input when it sends one back.
                self->m_readText = got.text.value_or(text);
                self->m_via = got.via;
            }
        } catch (const std::exception &e) {
            if (self) {
                self->fail(e);
                // The input is kept after a failure, so hasReadText turns on and the user can edit
                // the text and re-parse it.
                self->m_readText = text;
            }
        }
        if (self)
            self->finish();
    }(QPointer<AddRecipeModel>(this), client, text);
}

void AddRecipeModel::pickPictures()
{
    // Does nothing when the platform offers no file picker or another action is running.
    if (!m_app || !m_app->platform().fileSelection || m_busy)
        return;
    [](QPointer<AddRecipeModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        QStringList picked;
        try {
            const QString title = QStringLiteral("Choose photos or screenshots of the recipe");
            const QStringList types = QStringLiteral("jpg jpeg png webp bmp gif tif tiff").split(QLatin1Char(' '));
            // The picker allows several files at once and offers only the listed picture types.
            picked = co_await app->platform().fileSelection->pickFiles(title, types, true);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not open the image: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        if (!self || picked.isEmpty())
            co_return;
        // Pictures are parsed at once only when they are the first pages. Pictures added to an
        // existing set stay pending until Read the recipe.
        self->addPages(picked, self->m_pages.isEmpty());
    }(QPointer<AddRecipeModel>(this), m_app);
}

void AddRecipeModel::addPages(const QStringList &given, bool parseNow)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy || given.isEmpty())
        return;
    // Copies are taken before reset, which empties the pages and their texts. Restoring them
    // afterwards keeps the earlier pages' cached text, so those pages are not read again.
    QStringList pages = m_pages;
    QMap<QString, QString> texts = m_pageTexts;
    for (const QString &p : given) {
        const QString path = localPath(p);
        // A path already in the list is skipped, so picking the same picture twice adds it once.
        if (!pages.contains(path))
            pages.append(path);
    }
    setLink(QString());
    reset(QStringLiteral("Reading the text in the image…"));
    m_pages = pages;
    m_pageTexts = texts;
    emit changed();
    [](QPointer<AddRecipeModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       bool parseNow) -> QCoro::Task<void> {
        const QStringList pages = self->m_pages;
        const int count = int(pages.size());
        for (int i = 0; i < count; ++i) {
            if (!self)
                co_return;
            // Pages with cached text are skipped, so only newly added pictures are sent to the
            // server.
            if (self->m_pageTexts.contains(pages[i]))
                continue;
            // Example: the second of three pages shows "Reading page 2 of 3 on the server…".
            self->m_status = count >= 2 ? QStringLiteral("Reading page %1 of %2 on the server…").arg(i + 1).arg(count)
                                        : QStringLiteral("Reading the image on the server…");
            emit self->changed();
            QString text;
            std::optional<QString> failure;
            try {
                QString name = fileNameOf(pages[i]);
                const QByteArray bytes = pictureBytes(pages[i], name);
                text = co_await api::extractImageText(client, bytes, name);
            } catch (const std::exception &e) {
                failure = failureText(e);
                // With a single page, a failure ends the attempt and shows the error. With several
                // pages, the failed page gets a toast and empty text, and the other pages are
                // still read.
                if (count < 2 && self) {
                    self->fail(e);
                    self->finish();
                    co_return;
                }
            }
            if (!self)
                co_return;
            if (failure && app)
                app->toasts()->show(QStringLiteral("Page %1: ").arg(i + 1) + *failure);
            // A failed page is stored with empty text. It counts as read, so later passes do not
            // retry it, and parsePages leaves it out.
            self->m_pageTexts.insert(pages[i], failure ? QString() : text);
        }
        if (!self)
            co_return;
        // Pages are either parsed now, or marked pending with any earlier preview dropped until
        // readPages runs.
        if (parseNow) {
            co_await parsePages(self, client);
        } else {
            self->m_pagesPending = true;
            self->m_recipe.reset();
            emit self->changed();
        }
        if (self)
            self->finish();
    }(QPointer<AddRecipeModel>(this), m_app, client, parseNow);
}

QCoro::Task<void> AddRecipeModel::parsePages(QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client)
{
    // Pending is cleared first, so the too-short outcome below also ends in the not-pending state.
    self->m_pagesPending = false;
    QStringList parts;
    for (const QString &p : self->m_pages) {
        // Texts are joined in page order with a blank line between them, so reordering pages
        // changes the text sent.
        const QString t = self->m_pageTexts.value(p).trimmed();
        if (!t.isEmpty())
            parts.append(t);
    }
    const QString joined = parts.join(QStringLiteral("\n\n"));
    const int count = int(self->m_pages.size());
    // Fewer than 20 characters after trimming counts as nothing readable. No server call is made,
    // and the joined text is kept for editing. Example: pages reading "12" and "ok" join to 6
    // characters and give "No readable text in the images".
    if (joined.trimmed().size() <= 19) {
        self->m_readText = joined;
        self->m_recipe.reset();
        self->m_error = QStringLiteral("No readable text in the image") + (count >= 2 ? QStringLiteral("s") : QString())
                        + QStringLiteral(" — try a sharper photo, or edit the text by hand.");
        emit self->changed();
        co_return;
    }
    self->m_status = QStringLiteral("Turning the text into a recipe…");
    emit self->changed();
    try {
        const api::Extracted got = co_await api::extractText(client, joined, QStringLiteral("photo"));
        if (self) {
            self->m_recipe = Recipe::fromJson(got.recipe);
            self->m_readText = got.text.value_or(joined);
            self->m_via = got.via;
            self->m_error.clear();
            emit self->changed();
        }
    } catch (const std::exception &e) {
        if (self) {
            self->m_readText = joined;
            self->fail(e);
        }
    }
}

// Unlike reset, this keeps the pages, their cached texts and any existing error.
void AddRecipeModel::reread(std::shared_ptr<ApiClient> client, const QString &status)
{
    m_busy = true;
    m_status = status;
    emit changed();
    [](QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        co_await parsePages(self, client);
        if (self)
            self->finish();
    }(QPointer<AddRecipeModel>(this), client);
}

void AddRecipeModel::readPages()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Works only on pending pages. Once pages have been parsed, moving or removing a page parses
    // them again by itself.
    if (!client || m_busy || !m_pagesPending)
        return;
    m_error.clear();
    reread(client, QString());
}

void AddRecipeModel::movePage(int from, int to)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Out-of-range or equal indexes do nothing. The move happens even without a client; only the
    // re-parse needs one.
    if (m_busy || from < 0 || from >= m_pages.size() || to < 0 || to >= m_pages.size() || from == to)
        return;
    m_pages.move(from, to);
    emit changed();
    // While the pages are pending, only the order changes. Otherwise the cached texts are joined
    // again in the new order and parsed, without reading any image again.
    if (m_pagesPending || !client)
        return;
    reread(client, QStringLiteral("Re-reading in the new order…"));
}

void AddRecipeModel::removePage(int index)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (m_busy || index < 0 || index >= m_pages.size())
        return;
    // The path and its cached text go together, so adding the same picture later reads it again.
    m_pageTexts.remove(m_pages.takeAt(index));
    m_recipe.reset();
    m_error.clear();
    // Removing the last page returns the screen to its starting state, with no read text and
    // nothing pending.
    if (m_pages.isEmpty()) {
        m_readText.reset();
        m_pagesPending = false;
        emit changed();
        return;
    }
    emit changed();
    if (m_pagesPending || !client)
        return;
    reread(client, QStringLiteral("Re-reading…"));
}

// Both outcomes keep the edited text as the read text, so the editor still shows what was typed.
void AddRecipeModel::reparse(const QString &text)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    m_busy = true;
    m_error.clear();
    m_status = QStringLiteral("Re-parsing…");
    emit changed();
    [](QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client, QString text) -> QCoro::Task<void> {
        try {
            const api::Extracted got = co_await api::extractText(client, text, QStringLiteral("photo"));
            if (self) {
                self->m_recipe = Recipe::fromJson(got.recipe);
                self->m_via = got.via;
                self->m_readText = text;
            }
        } catch (const std::exception &e) {
            if (self) {
                self->m_readText = text;
                self->fail(e);
            }
        }
        if (self)
            self->finish();
    }(QPointer<AddRecipeModel>(this), client, text);
}

void AddRecipeModel::save()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Does nothing without a preview, or when the server already holds the recipe; openExisting
    // covers that case.
    if (!client || m_busy || !m_recipe || m_existingId)
        return;
    m_busy = true;
    m_status = QStringLiteral("Saving…");
    emit changed();
    // The recipe is a by-value parameter, so a change to m_recipe during the save does not alter
    // what is sent.
    [](QPointer<AddRecipeModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       Recipe recipe) -> QCoro::Task<void> {
        try {
            const api::SavedRecipe saved = co_await api::saveRecipe(client, recipe);
            // The library is invalidated even after the screen has been left, so other lists pick
            // up the new recipe.
            if (app)
                app->invalidateLibrary();
            if (self && self->m_shown && app) {
                // Navigation and the toast happen only while this screen is shown. A duplicate
                // answer also leads to the stored recipe, with a different message.
                app->router()->replace(QStringLiteral("/recipe/%1").arg(saved.recipe.id.value_or(0)));
                app->toasts()->show(saved.duplicate ? QStringLiteral("Already in your library.")
                                                    : QStringLiteral("Saved to your library."));
            }
        } catch (const std::exception &e) {
            if (self)
                self->fail(e);
        }
        // Busy is cleared here directly rather than through finish, so it is cleared even after
        // leave.
        if (self) {
            self->m_busy = false;
            self->m_status.clear();
            emit self->changed();
        }
    }(QPointer<AddRecipeModel>(this), m_app, client, *m_recipe);
}

void AddRecipeModel::openExisting()
{
    // Does nothing unless the last extraction found the recipe already saved.
    if (m_app && m_existingId)
        m_app->router()->replace(QStringLiteral("/recipe/%1").arg(*m_existingId));
}
