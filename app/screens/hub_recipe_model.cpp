/*
 * Backs the page for one recipe shared on the hub. open() picks the id and reload() fetches it;
 * the getters then turn the fetched view into chips, ingredient rows with section headings, photo
 * rows and button texts. Changes go through act() (subscribe, unsubscribe, mute), save() (copy
 * into the user's library) and postPhoto() (upload, or remove when given no bytes). Each of these
 * has its own busy flag, and each is followed by a reload, except a mute, which closes the page.
 * Requests are detached coroutines holding a QPointer to the model, and m_generation lets only the
 * newest reload apply.
 */
#include "hub_recipe_model.h"

#include "api/api_exception.h"
#include "api/hub_api.h"
#include "app.h"
#include "core/router.h"
#include "util/hub_photo.h"
#include "util/toasts.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// An action whose answer the page does not read: it reloads instead.
template<typename T>
QCoro::Task<void> only(QCoro::Task<T> task)
{
    // The value is awaited and dropped, so any call fits act()'s void task type, while exceptions
    // still reach act()'s handler.
    co_await std::move(task);
}

QVariantMap chip(const char *name, const QString &text, const QString &route = {})
{
    // A chip's name is its kind, its text is the label, and its route is where a tap goes; an
    // empty route is ignored by openRoute.
    return {{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("text"), text}, {QStringLiteral("route"), route}};
}

} // namespace

HubRecipeModel::HubRecipeModel(QObject *parent) : PageModel(parent) {}

void HubRecipeModel::connectHolders()
{
    // Nothing is fetched until open() has chosen a recipe.
    if (m_opened)
        reload();
}

void HubRecipeModel::open(qint64 id)
{
    m_id = id;
    m_opened = true;
    // Dropping the old view makes view() report Loading while the new recipe loads, instead of
    // showing the previous one.
    m_share.reset();
    reload();
}

HubRecipeModel::View HubRecipeModel::view() const
{
    // A fetched view keeps the page Loaded even if a later reload fails. Failed appears only when
    // nothing is held, no fetch is running, and open() has been called.
    if (m_share)
        return Loaded;
    return m_loading || !m_opened ? Loading : Failed;
}

QString HubRecipeModel::title() const
{
    return m_share && !m_share->entry.title.isEmpty() ? m_share->entry.title : QStringLiteral("Shared recipe");
}

QString HubRecipeModel::followTip() const
{
    return (subscribed() ? QStringLiteral("Unsubscribe from ") : QStringLiteral("Subscribe to ")) + handle();
}

QString HubRecipeModel::servesText(double servings)
{
    // Whole numbers print without decimals and others with one decimal, e.g. 4.0 gives "serves 4"
    // and 2.5 gives "serves 2.5".
    const QString n = servings == std::floor(servings) ? QString::number(qint64(servings)) : QString::number(servings, 'f', 1);
    return QStringLiteral("serves ") + n;
}

QVariantList HubRecipeModel::chips() const
{
    QVariantList out;
    if (!m_share)
        return out;
    const HubEntry &e = m_share->entry;
    // The user's own recipe gets a plain "you" chip with no route. Otherwise the handle is
    // percent-encoded, so it stays a single path segment of the author's hub route.
    if (e.mine)
        out.append(chip("Author", QStringLiteral("you")));
    else
        out.append(chip("Author", e.handle, QStringLiteral("/hub/user/") + QString::fromLatin1(QUrl::toPercentEncoding(e.handle))));
    out.append(chip("Course", e.courseLabel()));
    // Time and servings appear only when the server sent them, and the saved count only when it is
    // above zero.
    if (m_share->totalMin)
        out.append(chip("Time", QStringLiteral("%1 min").arg(*m_share->totalMin)));
    if (m_share->servings)
        out.append(chip("Serves", servesText(*m_share->servings)));
    if (e.downloads > 0)
        out.append(chip("Saved", QStringLiteral("saved %1×").arg(e.downloads)));
    // An adapted recipe links to the recipe it came from; a missing or empty handle for the source
    // reads "a cook".
    if (m_share->adaptedFromId) {
        const QString from = m_share->adaptedFromHandle.value_or(QString());
        out.append(chip("Adapted", QStringLiteral("adapted from ") + (from.isEmpty() ? QStringLiteral("a cook") : from),
                        QStringLiteral("/hub/recipe/%1").arg(*m_share->adaptedFromId)));
    }
    return out;
}

QString HubRecipeModel::sourceText() const
{
    const QString address = m_share ? m_share->sourceUrl.value_or(QString()) : QString();
    if (address.isEmpty())
        return {};
    // Only the host name is shown; when parsing finds no host, the whole address is shown instead.
    const QString host = QUrl(address).host();
    return QStringLiteral("From %1 — view the original").arg(host.isEmpty() ? address : host);
}

QVariantList HubRecipeModel::ingredients() const
{
    QVariantList out;
    if (!m_share)
        return out;
    QString lastHeading;
    for (const HubIngredient &i : m_share->ingredients) {
        const QString section = i.section.value_or(QString());
        // A heading only where the section changes; a line without one stays under the last.
        if (!section.isEmpty() && section != lastHeading) {
            out.append(QVariantMap{{QStringLiteral("heading"), true}, {QStringLiteral("text"), section}});
            lastHeading = section;
        }
        // Each line is shown as its raw text behind a bullet.
        out.append(QVariantMap{{QStringLiteral("heading"), false}, {QStringLiteral("text"), QStringLiteral("• ") + i.raw}});
    }
    return out;
}

QVariantList HubRecipeModel::photos() const
{
    QVariantList out;
    if (!m_share)
        return out;
    for (const HubPhoto &p : m_share->photos)
        out.append(QVariantMap{{QStringLiteral("url"), p.url},
                               {QStringLiteral("label"), p.mine ? QStringLiteral("you (hold to remove)") : p.handle},
                               {QStringLiteral("mine"), p.mine}});
    return out;
}

QString HubRecipeModel::photoButtonText() const
{
    // If any photo is the user's own, the button offers to replace it; the upload call is the same
    // either way.
    const bool minePosted = m_share && std::any_of(m_share->photos.cbegin(), m_share->photos.cend(),
                                                   [](const HubPhoto &p) { return p.mine; });
    return minePosted ? QStringLiteral("Replace mine") : QStringLiteral("I made it");
}

void HubRecipeModel::reload()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || !m_opened)
        return;
    // Bumping the generation makes an older reload still in flight drop its answer.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    [](QPointer<HubRecipeModel> self, std::shared_ptr<ApiClient> client, qint64 id, quint64 generation) -> QCoro::Task<void> {
        std::optional<HubRecipeView> share;
        QString failure;
        try {
            share = co_await api::hubGet(client, id);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // If the model is gone or a newer reload has started, this answer is ignored.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_loading = false;
        if (share) {
            // A success also clears any earlier error.
            self->m_share = std::move(share);
            self->m_error.clear();
        } else {
            // What was shown stays; the failure is said once.
            self->m_error = failure;
            if (self->m_app)
                self->m_app->toasts()->show(failure);
        }
        emit self->changed();
    }(QPointer<HubRecipeModel>(this), client, m_id, generation);
}

void HubRecipeModel::act(std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done, bool closeAfter)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Only one action runs at a time, and only once a view is loaded. done is the success toast
    // (empty for none), and closeAfter goes back instead of reloading.
    if (!client || m_acting || !m_share)
        return;
    m_acting = true;
    emit changed();
    [](QPointer<HubRecipeModel> self, std::shared_ptr<ApiClient> client,
       std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done, bool closeAfter) -> QCoro::Task<void> {
        QString failure;
        bool ok = false;
        try {
            // The task is created inside the try, so an exception thrown while building it is
            // reported like a failed request.
            QCoro::Task<void> task = call(client);
            co_await std::move(task);
            ok = true;
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || !self->m_app)
            co_return;
        self->m_acting = false;
        ToastController *toasts = self->m_app->toasts();
        if (!ok) {
            toasts->show(failure);
            emit self->changed();
            co_return;
        }
        if (!done.isEmpty())
            toasts->show(done);
        // Once the page is left there is nothing to refresh, so no changed() or reload follows.
        if (closeAfter) {
            self->m_app->router()->back();
            co_return;
        }
        emit self->changed();
        // Reloading lets subscribed() and the other fields reflect the server after the action.
        self->reload();
    }(QPointer<HubRecipeModel>(this), client, std::move(call), std::move(done), closeAfter);
}

void HubRecipeModel::toggleSubscribe()
{
    if (!m_share || mine())
        return;
    const QString who = handle();
    // Unsubscribing shows no toast; subscribing explains where the new shares appear.
    if (subscribed())
        act([who](std::shared_ptr<ApiClient> c) { return only(api::hubUnsubscribe(c, who)); }, QString());
    else
        act([who](std::shared_ptr<ApiClient> c) { return only(api::hubSubscribe(c, who)); },
            QStringLiteral("Subscribed to %1 — new shares land in Following.").arg(who));
}

void HubRecipeModel::muteAndClose()
{
    if (!m_share || mine())
        return;
    const QString who = handle();
    // hubMute is passed without only(), so its task has to already be a void task for act() to
    // accept the lambda.
    act([who](std::shared_ptr<ApiClient> c) { return api::hubMute(c, who); },
        QStringLiteral("Hidden — %1's shares no longer appear in your hub.").arg(who), true);
}

void HubRecipeModel::report()
{
    if (!m_app || !m_app->platform().urlOpener)
        return;
    QString server = m_app->session()->state().serverUrl;
    // Trailing slashes are trimmed so the path follows exactly one slash; the report page is
    // identified by this recipe's id.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    m_app->platform().urlOpener->openUrl(QUrl(server + QStringLiteral("/copyright.php?hub=%1").arg(m_id)));
}

void HubRecipeModel::openRoute(const QString &route)
{
    if (m_app && !route.isEmpty())
        m_app->router()->push(route);
}

void HubRecipeModel::openSource()
{
    const QString address = m_share ? m_share->sourceUrl.value_or(QString()) : QString();
    if (!m_app || address.isEmpty() || !m_app->platform().urlOpener)
        return;
    // Another cook typed this address: only a web page opens, never a file or a program.
    const QUrl url(address);
    // Any other scheme, or an address that doesn't parse, is silently ignored.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        m_app->platform().urlOpener->openUrl(url);
}

void HubRecipeModel::save()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_saving || !m_share)
        return;
    m_saving = true;
    emit changed();
    [](QPointer<HubRecipeModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
        std::optional<qint64> copy;
        QString failure;
        try {
            copy = co_await api::hubSave(client, id);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // The library has the copy whether or not the page is still there.
        if (copy && app)
            app->invalidateLibrary();
        // Page updates need both the model and the app.
        if (!self || !app)
            co_return;
        self->m_saving = false;
        if (!copy) {
            app->toasts()->show(failure);
            emit self->changed();
            co_return;
        }
        // The toast's Open action may run after the page or even the router is gone, so it holds a
        // QPointer to the router and the route by value, e.g. copy id 57 gives "/recipe/57".
        const QPointer<Router> router = app->router();
        const QString recipe = QStringLiteral("/recipe/%1").arg(*copy);
        app->toasts()->show(QStringLiteral("Saved to your library."), QStringLiteral("Open"), [router, recipe] {
            if (router)
                router->push(recipe);
        });
        emit self->changed();
        self->reload();
    }(QPointer<HubRecipeModel>(this), m_app, client, m_id);
}

void HubRecipeModel::addPhoto()
{
    if (!m_app || m_uploading || !m_share)
        return;
    // The platform services are passed into the picker by value, and the picked bytes go to
    // postPhoto, which holds the upload guard.
    [](QPointer<HubRecipeModel> self, PlatformServices services) -> QCoro::Task<void> {
        std::optional<QByteArray> photo;
        QString failure;
        try {
            photo = co_await hub_photo::pick(services);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || !self->m_app)
            co_return;
        // A failed pick shows a toast; a pick that ends with no bytes and no error does nothing.
        if (!failure.isEmpty())
            self->m_app->toasts()->show(failure);
        else if (photo)
            self->postPhoto(*photo);
    }(QPointer<HubRecipeModel>(this), m_app->platform());
}

// Empty bytes mean removal; postPhoto reads an empty array that way.
void HubRecipeModel::removePhoto() { postPhoto({}); }

void HubRecipeModel::postPhoto(QByteArray photo)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_uploading)
        return;
    m_uploading = true;
    // Progress restarts at 0 so the bar doesn't show the previous upload's value.
    m_uploadProgress = 0;
    emit changed();
    [](QPointer<HubRecipeModel> self, std::shared_ptr<ApiClient> client, qint64 id, QByteArray photo) -> QCoro::Task<void> {
        const bool removing = photo.isEmpty();
        bool ok = false;
        QString failure;
        // The callback checks self on each call because it can fire after the model is gone, and
        // it skips a zero total to avoid dividing by zero, e.g. 300 of 1200 bytes gives 0.25.
        const SendProgress progress = [self](qint64 sent, qint64 total) {
            if (self && total > 0) {
                self->m_uploadProgress = double(sent) / double(total);
                emit self->uploadProgressChanged();
            }
        };
        try {
            // The same call posts a photo or, with empty bytes, removes the user's photo.
            co_await api::hubMadePhoto(client, id, photo, progress);
            ok = true;
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || !self->m_app)
            co_return;
        self->m_uploading = false;
        if (!ok)
            self->m_app->toasts()->show(failure);
        else
            self->m_app->toasts()->show(removing ? QStringLiteral("Your photo was removed.")
                                                 : QStringLiteral("Your photo is up — thanks for showing your dish!"));
        emit self->changed();
        // Only a success reloads, so the photo list comes from the server.
        if (ok)
            self->reload();
    }(QPointer<HubRecipeModel>(this), client, m_id, std::move(photo));
}
