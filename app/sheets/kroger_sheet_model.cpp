/*
 * Drives a sheet that puts grocery lines into a Kroger-family store cart, with KrogerLinesModel
 * serving the matched lines to QML and KrogerSheetModel running the steps. A session goes start(),
 * then check() for the account status, then store picking or match(), then optional device
 * filling, line edits and addToCart(), ending in done(). The phase string tells the view which
 * step to show. Each asynchronous step captures the current m_generation and a QPointer and does
 * nothing after a wait if the sheet is gone or fresh() rejects that generation. check(), closed()
 * and signInAgain() raise the generation. m_direct caches the on-device client that direct()
 * builds and is cleared whenever the sign-in may have changed.
 */
#include "kroger_sheet_model.h"

#include "api/kroger_api.h"
#include "app.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <vector>

// Every log line in this file goes to this "kroger" category.
Q_LOGGING_CATEGORY(lcKroger, "kroger")

namespace {

// Joins brand, size and price label with " · ", skipping empty parts; for example brand "Acme",
// empty size and price "$3.49" give "Acme · $3.49".
QString productDetail(const KrogerProduct &p)
{
    QStringList parts;
    for (const QString &s : {p.brand, p.size, p.priceLabel()})
        if (!s.isEmpty())
            parts.append(s);
    return parts.join(QStringLiteral(" · "));
}

// Any promo at all counts as a sale, whatever its contents.
bool onSale(const KrogerProduct &p) { return p.promo.has_value(); }

// Falls back to the item text when the line has no search term; used for the "no match" subtitle,
// device fills and remembered choices.
QString termOf(const KrogerMatchItem &i) { return i.term.isEmpty() ? i.item : i.term; }

// Empty found with failed false means every term was tried without a hit; failed true means an
// exception stopped the tries.
struct ChainResult
{
    QList<KrogerProduct> found;
    bool failed = false;
};

// One unmatched line's searches on the device: its terms in order, up to the first that finds
// something; a failure ends the tries and leaves the line as it was.
QCoro::Task<ChainResult> searchChain(KrogerDirect direct, QStringList terms)
{
    ChainResult r;
    for (const QString &term : terms) {
        try {
            // Asks for at most four products per term, enough to offer alternatives on a line.
            QList<KrogerProduct> found = co_await direct.search(term, 4);
            if (!found.isEmpty()) {
                r.found = std::move(found);
                co_return r;
            }
        } catch (const KrogerDirectException &e) {
            qCWarning(lcKroger) << "device search failed for" << term << ":" << e.text();
            // Marks the chain failed so fillFromDevice skips the line and keeps its error text.
            r.failed = true;
            co_return r;
        }
    }
    co_return r;
}

// Placeholder used in search messages when no store name is known.
QString storeOr(const QString &name) { return name.isEmpty() ? QStringLiteral("your store") : name; }

} // namespace

// ---- The lines ----

QHash<int, QByteArray> KrogerLinesModel::roleNames() const
{
    // These names are the properties QML delegates read for each line.
    return {{LabelRole, "label"},         {HiddenRole, "hidden"},         {HasProductRole, "hasProduct"},
            {CheckedRole, "checked"},     {QuantityRole, "quantity"},     {SubtitleRole, "subtitle"},
            {UsualRole, "usual"},         {DescriptionRole, "description"}, {DetailRole, "detail"},
            {ImageRole, "image"},         {OnSaleRole, "sale"},         {CanChangeRole, "canChange"},
            {OptionsOpenRole, "optionsOpen"}, {CandidatesRole, "candidates"}};
}

QVariant KrogerLinesModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end answer with an empty variant instead of reading out of range.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const KrogerMatchItem &i = m_items[index.row()];
    // The product is computed once per call because most roles depend on whether the line has one.
    const std::optional<KrogerProduct> p = i.product();
    switch (role) {
    case LabelRole: return i.label();
    case HiddenRole: return i.duplicate;
    case HasProductRole: return p.has_value();
    // A line without a product never shows as ticked, even if its selected flag is set.
    case CheckedRole: return p.has_value() && i.selected;
    case QuantityRole: return i.quantity;
    case SubtitleRole:
        // Without a product, a non-empty server error wins over the generic "no match" text naming
        // the search term.
        if (!p) {
            if (i.error && !i.error->isEmpty())
                return *i.error;
            return QStringLiteral("no match found for “%1”").arg(termOf(i));
        }
        // A staple is reported before a pantry hit when a line is both.
        if (i.staple)
            return QStringLiteral("pantry staple — usually at home");
        if (i.pantry)
            return QStringLiteral("🏠 in your pantry");
        return QString();
    // The usual-choice marker shows only for remembered lines still on their first candidate, so
    // it disappears once another candidate is chosen.
    case UsualRole: return p.has_value() && i.remembered && i.pick <= 0;
    case DescriptionRole: return p ? p->description : QString();
    case DetailRole: return p ? productDetail(*p) : QString();
    case ImageRole: return p && p->image ? *p->image : QString();
    case OnSaleRole: return p && onSale(*p);
    // Offering a change needs at least two candidates to switch between.
    case CanChangeRole: return p.has_value() && i.candidates.size() > 1;
    case OptionsOpenRole: return m_open == index.row();
    case CandidatesRole: {
        QVariantList out;
        // Keeps the marked candidate inside the list; a pick of 5 with three candidates marks
        // index 2, and a negative pick marks index 0.
        const int picked = std::clamp(i.pick, 0, int(i.candidates.size()) - 1);
        for (int c = 0; c < i.candidates.size(); ++c) {
            const KrogerProduct &cp = i.candidates[c];
            out.append(QVariantMap{{QStringLiteral("description"), cp.description},
                                   {QStringLiteral("detail"), productDetail(cp)},
                                   {QStringLiteral("image"), cp.image.value_or(QString())},
                                   {QStringLiteral("sale"), onSale(cp)},
                                   {QStringLiteral("picked"), c == picked}});
        }
        return out;
    }
    default: return {};
    }
}

// Replaces every line inside begin/endResetModel so views rebuild, and closes any open options
// row, whose index would no longer mean anything.
void KrogerLinesModel::reset(QList<KrogerMatchItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_open.reset();
    endResetModel();
}

// Out-of-range rows are ignored, so callers may pass a row that the lines no longer have.
void KrogerLinesModel::changed(int row)
{
    if (row >= 0 && row < m_items.size())
        emit dataChanged(index(row), index(row));
}

// One signal covers every row, and nothing is emitted on an empty list.
void KrogerLinesModel::changedAll()
{
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

// Refreshes both the row that was open and the new one, so one closes and the other opens; nullopt
// closes the open row.
void KrogerLinesModel::setOpenRow(std::optional<int> row)
{
    const std::optional<int> was = m_open;
    m_open = row;
    if (was)
        changed(*was);
    if (row)
        changed(*row);
}

// ---- The sheet ----

KrogerSheetModel::KrogerSheetModel(QObject *parent)
    : PageModel(parent), m_lines(new KrogerLinesModel(this)), m_network(std::make_unique<QNetworkAccessManager>())
{
}

// Defaulted out of line in this file, where QNetworkAccessManager is fully included.
KrogerSheetModel::~KrogerSheetModel() = default;

// Empty when the status, its location or the location's name is missing.
QString KrogerSheetModel::storeName() const
{
    if (m_status && m_status->location && m_status->location->name)
        return *m_status->location->name;
    return {};
}

// Anything other than exactly "DELIVERY", including having no status, reads as pickup.
QString KrogerSheetModel::modalityWord() const
{
    return m_status && m_status->modality == QLatin1String("DELIVERY") ? QStringLiteral("delivery")
                                                                       : QStringLiteral("pickup");
}

// Stores are handed to QML as maps of name and address, in the order the search returned them.
QVariantList KrogerSheetModel::stores() const
{
    QVariantList out;
    for (const KrogerLocation &l : m_stores)
        out.append(QVariantMap{{QStringLiteral("name"), l.name}, {QStringLiteral("address"), l.address}});
    return out;
}

// Counts selected lines that are not duplicates and have at least one candidate, the lines the
// cart button would send.
int KrogerSheetModel::toAdd() const
{
    int n = 0;
    for (const KrogerMatchItem &i : m_lines->items())
        if (i.selected && !i.duplicate && !i.candidates.isEmpty())
            ++n;
    return n;
}

// Duplicates and lines without candidates cannot be ticked, so they do not count.
bool KrogerSheetModel::anySelectable() const
{
    const auto &items = m_lines->items();
    return std::any_of(items.begin(), items.end(),
                       [](const KrogerMatchItem &i) { return !i.duplicate && !i.candidates.isEmpty(); });
}

// False when nothing is selectable, so the first select-all press ticks everything.
bool KrogerSheetModel::allSelected() const
{
    const auto &items = m_lines->items();
    return anySelectable() && std::all_of(items.begin(), items.end(), [](const KrogerMatchItem &i) {
               return i.duplicate || i.candidates.isEmpty() || i.selected;
           });
}

QString KrogerSheetModel::doneTitle() const
{
    // One item gives "Added 1 item to your cart"; three give "Added 3 items to your cart".
    return QStringLiteral("Added %1 item%2 to your cart").arg(m_added).arg(m_added == 1 ? "" : "s");
}

QString KrogerSheetModel::doneText() const
{
    // Gives for example "pickup at" plus the store name, or just "pickup" when no store name is
    // known.
    QString way = modalityWord();
    if (!storeName().isEmpty())
        way += QStringLiteral(" at ") + storeName();
    return QStringLiteral("Kroger accepted them for %1, on the account you connected to Kettlewise. If the %2 app "
                          "shows an empty cart, switch it to %1 and check it is signed in with that same account. "
                          "Then review quantities and substitutions and check out.")
        .arg(way, chain());
}

// No signal when the phase is unchanged.
void KrogerSheetModel::setPhase(const QString &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

// No signal when the note is unchanged.
void KrogerSheetModel::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit noteChanged();
}

// Emits both signals even for an equal status, because the done text depends on the store and
// modality.
void KrogerSheetModel::setStatus(std::optional<KrogerStatus> status)
{
    m_status = std::move(status);
    emit statusChanged();
    emit phaseChanged(); // the done text names the store and the way
}

// Reads the QML source map into a Source, clears the lines and store results from any earlier
// session, then starts the status check.
void KrogerSheetModel::start(const QVariantMap &source)
{
    Source s;
    for (const QVariant &v : source.value(QStringLiteral("pantryIds")).toList())
        s.pantryIds.append(v.toLongLong());
    s.list = source.value(QStringLiteral("fromList")).toBool();
    // A recipe id counts only when the key is present and not null.
    if (source.contains(QStringLiteral("recipeId")) && !source.value(QStringLiteral("recipeId")).isNull())
        s.recipeId = source.value(QStringLiteral("recipeId")).toLongLong();
    s.factor = source.value(QStringLiteral("factor"), 1.0).toDouble();
    // Zero, negative and NaN factors all fail this test and become 1; a factor of -2 becomes 1.
    if (!(s.factor > 0))
        s.factor = 1;
    s.pick = source.value(QStringLiteral("pick")).toBool();
    m_source = s;
    m_lines->reset({});
    m_stores.clear();
    m_searched = false;
    m_searching = false;
    emit storesChanged();
    emit selectionChanged();
    check();
}

void KrogerSheetModel::closed()
{
    // Raising the generation makes every pending coroutine drop its result when it resumes.
    ++m_generation;
    m_direct.reset();
    m_searching = false;
    emit storesChanged();
}

void KrogerSheetModel::logStatus() const
{
    if (!m_status)
        return;
    const KrogerStatus &s = *m_status;
    // The first failing condition names the state, so a disabled feature reads "not configured"
    // even when a connection exists.
    QString what = !s.enabled            ? QStringLiteral("not configured")
                   : !s.connected        ? QStringLiteral("not connected")
                   : !s.hasLocation()    ? QStringLiteral("connected, no store")
                                         : QStringLiteral("ready at ") + storeName();
    qCInfo(lcKroger).noquote() << "sheet:" << what << "modality" << s.modality << "store" << storeName() << "token"
                               << s.token << s.tokenDetail << "recipe"
                               << (m_source.recipeId ? QString::number(*m_source.recipeId) : QStringLiteral("-"))
                               << "list" << m_source.list << "pantry" << m_source.pantryIds.size() << "factor"
                               << m_source.factor;
}

// Returns the cached device client, or fetches token info from the server and builds one from it.
// Returns nullopt without an API client, on a failed fetch, or when the sheet is gone or stale.
QCoro::Task<std::optional<KrogerDirect>> KrogerSheetModel::direct()
{
    // Called only from coroutines that check the sheet is still there after each wait.
    // Always a copy: QCoro moves from an lvalue given to co_return, which would empty the cache.
    if (m_direct) {
        std::optional<KrogerDirect> cached = m_direct;
        co_return cached;
    }
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        co_return std::nullopt;
    // Taken before the wait because this object may be destroyed or restarted while the request is
    // in flight.
    QPointer<KrogerSheetModel> self(this);
    const quint64 generation = m_generation;
    QJsonObject info;
    try {
        info = co_await api::krogerDirectInfo(client);
    } catch (const std::exception &e) {
        qCWarning(lcKroger) << "no tokens for the device:" << failureText(e);
        co_return std::nullopt;
    }
    if (!self || !self->fresh(generation))
        co_return std::nullopt;
    // An empty or missing api_base falls back to defaultApiBase.
    QString base = info.value(QStringLiteral("api_base")).toString();
    if (base.isEmpty())
        base = defaultApiBase;
    // Cached for later calls until check(), closed() or a failed verification resets it.
    self->m_direct = KrogerDirect::fromJson(info, QUrl(base), self->m_network.get());
    std::optional<KrogerDirect> fetched = self->m_direct;
    co_return fetched;
}

void KrogerSheetModel::check()
{
    // A new generation orphans any check, match or search still running from before, and the
    // cached device client is dropped.
    ++m_generation;
    m_direct.reset();
    setNote({});
    setPhase(QStringLiteral("loading"));
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Without a client the sheet goes straight to the error phase with the not-logged-in message.
    if (!client) {
        m_error = ApiException::notLoggedIn().error();
        setPhase(QStringLiteral("error"));
        return;
    }
    // The coroutine takes its state as parameters, which live in its frame, rather than lambda
    // captures, which would die with the temporary lambda object.
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            KrogerStatus status = co_await api::krogerStatus(client, true);
            if (!self || !self->fresh(generation))
                co_return;
            // Only when the server cannot tell whether the token works does the device test it
            // directly.
            if (status.connected && status.token == QLatin1String("unknown")) {
                std::optional<KrogerDirect> d = co_await self->direct();
                if (!self || !self->fresh(generation))
                    co_return;
                if (d && d->canCart()) {
                    const KrogerVerdict verdict = co_await d->verify();
                    if (!self || !self->fresh(generation))
                        co_return;
                    qCInfo(lcKroger).noquote() << "device check:" << verdict.state << verdict.detail
                                               << (verdict.profileId ? verdict.profileId->left(8) + QStringLiteral("…")
                                                                     : QString());
                    // An unknown verdict leaves the status as fetched; otherwise the verdict is
                    // reported and the server's returned status replaces it.
                    if (verdict.state != QLatin1String("unknown")) {
                        const bool active = verdict.state == QLatin1String("active");
                        try {
                            status = co_await api::krogerVerified(client, active, verdict.detail, verdict.profileId,
                                                                  verdict.status);
                        } catch (const ApiException &) {
                            // The old status stands.
                        }
                        if (!self || !self->fresh(generation))
                            co_return;
                        // An inactive sign-in drops the device client so cart adds do not try it,
                        // and warns with the chain name and the detail.
                        if (!active) {
                            self->m_direct.reset();
                            self->setNote(QStringLiteral("Your %1 sign-in is no longer active (%2). Sign in again "
                                                         "to keep adding to your cart.")
                                              .arg(status.chain, verdict.detail));
                        }
                    }
                }
            }
            // The cart URL is also kept apart from the status so later status replacements and
            // done() can keep it.
            self->m_cartUrl = status.cartUrl;
            self->setStatus(status);
            self->logStatus();
            // Disabled gives notConfigured; connected with a store starts matching; connected
            // without a store asks for one; otherwise it asks to connect.
            if (!status.enabled) {
                self->setPhase(QStringLiteral("notConfigured"));
            } else if (status.connected && status.hasLocation()) {
                self->match();
            } else if (status.connected) {
                self->setPhase(QStringLiteral("pickStore"));
            } else {
                self->setPhase(QStringLiteral("notConnected"));
            }
        } catch (const std::exception &e) {
            // A failure after a restart or after closing is dropped silently rather than shown.
            if (!self || !self->fresh(generation))
                co_return;
            qCWarning(lcKroger) << "status failed:" << failureText(e);
            self->m_error = failureText(e);
            self->setPhase(QStringLiteral("error"));
        }
    }(QPointer<KrogerSheetModel>(this), m_generation, client);
}

void KrogerSheetModel::changeStore()
{
    // Only switches the view; the earlier store results stay.
    setPhase(QStringLiteral("pickStore"));
}

void KrogerSheetModel::findStores(const QString &zip)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Only one store search runs at a time, and nothing runs without a client.
    if (!client || m_searching)
        return;
    setNote({});
    m_searching = true;
    emit storesChanged();
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client,
       QString zip) -> QCoro::Task<void> {
        QString note;
        std::optional<QList<KrogerLocation>> found;
        try {
            // On failure found stays empty, so the old store list remains and the error text
            // becomes the note.
            found = co_await api::krogerLocations(client, zip);
        } catch (const std::exception &e) {
            note = failureText(e);
        }
        if (!self || !self->fresh(generation))
            co_return;
        self->m_searching = false;
        if (found) {
            self->m_stores = *found;
            self->m_searched = true;
            // An empty result still replaces the list and marks it searched, with a note
            // suggesting another ZIP.
            if (found->isEmpty())
                note = QStringLiteral("No Kroger-family stores found within 25 miles of that ZIP. Try another ZIP code.");
        }
        emit self->storesChanged();
        // A successful search with results sets an empty note, clearing any earlier message.
        self->setNote(note);
    }(QPointer<KrogerSheetModel>(this), m_generation, client, zip.trimmed());
}

void KrogerSheetModel::chooseStore(int index)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || index < 0 || index >= m_stores.size())
        return;
    // Copied before the wait because m_stores can change while the request runs.
    const KrogerLocation store = m_stores[index];
    setPhase(QStringLiteral("loading"));
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client,
       KrogerLocation store) -> QCoro::Task<void> {
        try {
            KrogerStatus status = co_await api::krogerSetLocation(client, store.id, store.name);
            if (!self || !self->fresh(generation))
                co_return;
            self->setStatus(status);
            self->match();
        } catch (const std::exception &e) {
            if (!self || !self->fresh(generation))
                co_return;
            self->m_error = failureText(e);
            self->setPhase(QStringLiteral("error"));
        }
    }(QPointer<KrogerSheetModel>(this), m_generation, client, store);
}

void KrogerSheetModel::match()
{
    // The phase changes before the client check, so without a client the sheet stays on
    // "matching".
    setPhase(QStringLiteral("matching"));
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client,
       Source source) -> QCoro::Task<void> {
        try {
            // The recipe is sent only when there are no pantry ids and no list flag; pantry ids
            // [4] with recipe 9 send only the pantry ids.
            const std::optional<qint64> recipe = source.pantryIds.isEmpty() && !source.list ? source.recipeId
                                                                                            : std::nullopt;
            KrogerMatch m = co_await api::krogerMatch(client, source.list, source.pantryIds, recipe, source.factor);
            if (!self || !self->fresh(generation))
                co_return;
            // In pick mode every line starts unticked so the user chooses what to add.
            if (source.pick)
                for (KrogerMatchItem &i : m.items)
                    i.selected = false;
            QStringList unmatched;
            int matched = 0;
            // These counts feed only the log line below.
            for (const KrogerMatchItem &i : m.items) {
                if (!i.candidates.isEmpty())
                    ++matched;
                else if (!i.duplicate)
                    unmatched.append(termOf(i));
            }
            qCInfo(lcKroger).noquote() << QStringLiteral("match: %1 lines, %2 matched%3")
                                              .arg(m.items.size())
                                              .arg(matched)
                                              .arg(m.edgeBlocked ? QStringLiteral(" - server edge-blocked, filling the rest from the phone")
                                                                 : QString())
                                       << unmatched.join(QStringLiteral(", "));
            self->m_lines->reset(m.items);
            emit self->selectionChanged();
            // When the server was blocked from the store's search, the device fills the unmatched
            // lines before the matches are shown.
            if (m.edgeBlocked)
                self->fillFromDevice();
            else
                self->setPhase(QStringLiteral("matches"));
        } catch (const std::exception &e) {
            if (!self || !self->fresh(generation))
                co_return;
            qCWarning(lcKroger) << "match failed:" << failureText(e);
            self->m_error = failureText(e);
            self->setPhase(QStringLiteral("error"));
        }
    }(QPointer<KrogerSheetModel>(this), m_generation, client, m_source);
}

void KrogerSheetModel::fillFromDevice()
{
    // The pick flag travels along so filled lines follow the same ticking rule as the server's
    // lines.
    [](QPointer<KrogerSheetModel> self, quint64 generation, bool pick) -> QCoro::Task<void> {
        std::optional<KrogerDirect> d = co_await self->direct();
        if (!self || !self->fresh(generation))
            co_return;
        if (!d || !d->canSearch()) {
            self->setPhase(QStringLiteral("matches"));
            co_return;
        }
        // Every chain starts now; they run side by side and are collected in order.
        QList<int> rows;
        std::vector<QCoro::Task<ChainResult>> chains;
        const auto &items = self->m_lines->items();
        for (int r = 0; r < items.size(); ++r) {
            const KrogerMatchItem &i = items[r];
            // Lines that already have candidates, duplicates and lines without a term are skipped.
            if (!i.candidates.isEmpty() || i.duplicate || i.term.isEmpty())
                continue;
            rows.append(r);
            // A line's term list is used when present, otherwise its single term.
            chains.push_back(searchChain(*d, i.terms.isEmpty() ? QStringList{i.term} : i.terms));
        }
        QList<ChainResult> results;
        // Awaiting in order collects each result at its index, so results[k] matches rows[k].
        for (auto &chain : chains)
            results.append(co_await chain);
        if (!self || !self->fresh(generation))
            co_return;
        int filled = 0;
        for (int k = 0; k < rows.size(); ++k) {
            // Rows beyond the current line count and failed chains are skipped, so those lines
            // keep their old state.
            if (rows[k] >= self->m_lines->rowCount() || results[k].failed)
                continue;
            KrogerMatchItem &i = self->m_lines->at(rows[k]);
            // A chain that ran without failing clears the server's error even when it found
            // nothing, so the subtitle falls back to "no match found".
            i.error.reset();
            if (results[k].found.isEmpty())
                continue;
            ++filled;
            i.candidates = results[k].found;
            i.pick = 0;
            // Found lines are ticked unless in pick mode or the item is a staple or already in the
            // pantry.
            i.selected = !pick && !i.staple && !i.pantry;
        }
        qCInfo(lcKroger) << "device fill:" << filled << "of" << rows.size() << "lines found";
        self->m_lines->changedAll();
        emit self->selectionChanged();
        self->setPhase(QStringLiteral("matches"));
    }(QPointer<KrogerSheetModel>(this), m_generation, m_source.pick);
}

void KrogerSheetModel::toggle(int row)
{
    // Rows out of range and lines without a product cannot be toggled.
    if (row < 0 || row >= m_lines->rowCount())
        return;
    KrogerMatchItem &i = m_lines->at(row);
    if (!i.product())
        return;
    i.selected = !i.selected;
    m_lines->changed(row);
    emit selectionChanged();
}

void KrogerSheetModel::setQuantity(int row, int quantity)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    // Quantities stay between 1 and 20; 0 becomes 1 and 35 becomes 20.
    m_lines->at(row).quantity = std::clamp(quantity, 1, 20);
    m_lines->changed(row);
}

void KrogerSheetModel::toggleOptions(int row)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    const KrogerMatchItem &i = m_lines->at(row);
    // Options open only for lines with a product and at least two candidates.
    if (!i.product() || i.candidates.size() < 2)
        return;
    // Tapping the open row closes it; tapping another row moves the open row there.
    m_lines->setOpenRow(m_lines->openRow() == row ? std::nullopt : std::optional<int>(row));
}

// Picking a candidate ticks the line, closes the options, and remembers the choice on the server
// for the line's term.
void KrogerSheetModel::choose(int row, int candidate)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    KrogerMatchItem &i = m_lines->at(row);
    if (candidate < 0 || candidate >= i.candidates.size())
        return;
    i.pick = candidate;
    i.selected = true;
    m_lines->setOpenRow(std::nullopt);
    m_lines->changed(row);
    emit selectionChanged();
    prefer(termOf(i), i.candidates[candidate]);
}

void KrogerSheetModel::selectAllOrNone()
{
    // With nothing selectable the press does nothing.
    if (!anySelectable())
        return;
    // If every selectable line is ticked all are unticked, otherwise all are ticked; with three
    // selectable and two ticked, the press ticks all three.
    const bool to = !allSelected();
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        KrogerMatchItem &i = m_lines->at(r);
        if (!i.duplicate && !i.candidates.isEmpty())
            i.selected = to;
    }
    m_lines->changedAll();
    emit selectionChanged();
}

// Fire-and-forget request that touches no sheet state, so it needs no QPointer or generation
// check.
void KrogerSheetModel::prefer(const QString &term, const KrogerProduct &product)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](std::shared_ptr<ApiClient> client, QString term, KrogerProduct product) -> QCoro::Task<void> {
        try {
            co_await api::krogerPrefer(client, term, product);
        } catch (const std::exception &) {
            // A remembered choice is a convenience; the cart does not depend on it.
        }
    }(client, term, product);
}

QString KrogerSheetModel::searchTermOf(int row) const
{
    return row >= 0 && row < m_lines->rowCount() ? termOf(m_lines->items()[row]) : QString();
}

QString KrogerSheetModel::labelOf(int row) const
{
    return row >= 0 && row < m_lines->rowCount() ? m_lines->items()[row].label() : QString();
}

// Searches the store for text the user typed for one line: the server first, then the device when
// the store refuses the server.
void KrogerSheetModel::searchLine(int row, const QString &typed)
{
    const QString text = typed.trimmed();
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Blank text, no client and out-of-range rows are ignored.
    if (text.isEmpty() || !client || row < 0 || row >= m_lines->rowCount())
        return;
    setNote({});
    qCInfo(lcKroger) << "search:" << text;
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client, int row,
       QString text) -> QCoro::Task<void> {
        const QString where = storeOr(self->storeName());
        QList<KrogerProduct> found;
        QString emptyNote = QStringLiteral("Nothing at %1 for “%2”. Try a plainer name (e.g. “butter”) or a brand.")
                                .arg(where, text);
        QString failed;
        bool refused = false;
        try {
            found = co_await api::krogerSearch(client, text);
        } catch (const ApiException &e) {
            failed = e.error();
            // A refusal is recognised by " 403" in the server's error text.
            refused = e.error().contains(QLatin1String(" 403"));
        } catch (const std::exception &e) {
            failed = failureText(e);
        }
        // The device is tried only after a refusal and while the sheet is still current.
        if (refused && self && self->fresh(generation)) {
            // The store refuses the server: this device asks it itself.
            std::optional<KrogerDirect> d = co_await self->direct();
            if (self && self->fresh(generation) && d && d->canSearch()) {
                try {
                    found = co_await d->search(text, 10);
                    // A device answer clears the server error and switches to a shorter
                    // empty-result message.
                    failed.clear();
                    emptyNote = QStringLiteral("Nothing at %1 for “%2”.").arg(where, text);
                } catch (const KrogerDirectException &de) {
                    // On device failure the server's error stays and becomes the note.
                    qCWarning(lcKroger) << "device search failed:" << de.text();
                }
            }
        }
        // The row is checked again because the lines may have been reset during the waits.
        if (!self || !self->fresh(generation) || row >= self->m_lines->rowCount())
            co_return;
        if (!failed.isEmpty()) {
            self->setNote(failed);
            co_return;
        }
        if (found.isEmpty()) {
            self->setNote(emptyNote);
            co_return;
        }
        // Results replace the line's candidates, pick and tick the first, and mark the line
        // remembered, then the first result is stored as the preference for the term.
        KrogerMatchItem &i = self->m_lines->at(row);
        i.candidates = found;
        i.pick = 0;
        i.selected = true;
        i.remembered = true;
        i.error.reset();
        self->m_lines->setOpenRow(std::nullopt);
        self->m_lines->changed(row);
        emit self->selectionChanged();
        self->prefer(termOf(i), found.first());
    }(QPointer<KrogerSheetModel>(this), m_generation, client, row, text);
}

// Builds cart items from ticked, non-duplicate lines with a product, with quantities clamped to
// 1–20.
void KrogerSheetModel::addToCart()
{
    QList<KrogerCartItem> items;
    for (const KrogerMatchItem &i : m_lines->items()) {
        if (!i.selected || i.duplicate)
            continue;
        if (const auto p = i.product())
            items.append({p->upc, std::clamp(i.quantity, 1, 20)});
    }
    // With nothing to send the phase stays as it was and only a note appears.
    if (items.isEmpty()) {
        setNote(QStringLiteral("Nothing selected — tick at least one item."));
        return;
    }
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    setPhase(QStringLiteral("adding"));
    setNote({});
    // A cached device client that can write the cart is used in place of the server.
    if (m_direct && m_direct->canCart()) {
        sendThroughDevice(items);
        return;
    }
    qCInfo(lcKroger) << "cart: sending" << items.size() << "items through the server";
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client,
       QList<KrogerCartItem> items) -> QCoro::Task<void> {
        QList<QPair<QString, int>> pairs;
        for (const KrogerCartItem &i : items)
            pairs.append({i.upc, i.quantity});
        try {
            const api::KrogerCartAnswer answer = co_await api::krogerCart(client, pairs);
            if (!self || !self->fresh(generation))
                co_return;
            self->done(answer.added, answer.cartUrl);
        } catch (const ApiException &e) {
            if (!self || !self->fresh(generation))
                co_return;
            qCWarning(lcKroger) << "cart failed:" << e.status().value_or(0) << e.error();
            const QJsonObject data = e.data().value_or(QJsonObject());
            // The server reports a lost connection: a status is built as enabled but not
            // connected, with its connect URL if given, keeping the known cart URL.
            if (data.value(QStringLiteral("not_connected")).toBool()) {
                KrogerStatus s;
                s.enabled = true;
                s.connected = false;
                const QString url = data.value(QStringLiteral("connect_url")).toString();
                if (!url.isEmpty())
                    s.connectUrl = url;
                s.cartUrl = self->m_cartUrl;
                self->setStatus(s);
                self->setPhase(QStringLiteral("notConnected"));
            } else if (e.error() == QLatin1String("edge-blocked")) {
                self->sendThroughDevice(items);
            } else {
                // Other server errors return to the matches with the error as the note, so the
                // selection can be retried.
                self->setPhase(QStringLiteral("matches"));
                self->setNote(e.error());
            }
        } catch (const std::exception &e) {
            if (!self || !self->fresh(generation))
                co_return;
            self->setPhase(QStringLiteral("matches"));
            self->setNote(failureText(e));
        }
    }(QPointer<KrogerSheetModel>(this), m_generation, client, items);
}

void KrogerSheetModel::sendThroughDevice(QList<KrogerCartItem> items)
{
    qCInfo(lcKroger) << "cart: sending" << items.size() << "items from this device";
    [](QPointer<KrogerSheetModel> self, quint64 generation, QList<KrogerCartItem> items) -> QCoro::Task<void> {
        // Fetches or reuses the device client; the missing and cannot-cart cases return to the
        // matches with a note.
        std::optional<KrogerDirect> d = co_await self->direct();
        if (!self || !self->fresh(generation))
            co_return;
        if (!d) {
            self->setPhase(QStringLiteral("matches"));
            self->setNote(QStringLiteral("Kroger is unreachable right now - try again shortly."));
            co_return;
        }
        if (!d->canCart()) {
            self->setPhase(QStringLiteral("matches"));
            self->setNote(QStringLiteral("Connect your Fred Meyer account first."));
            co_return;
        }
        QString failure;
        try {
            co_await d->cartAdd(items);
        } catch (const KrogerDirectException &e) {
            failure = e.text();
        }
        if (!self || !self->fresh(generation))
            co_return;
        if (!failure.isEmpty()) {
            qCWarning(lcKroger) << "device cart failed:" << failure;
            self->setPhase(QStringLiteral("matches"));
            self->setNote(QStringLiteral("Kroger would not add the items: ") + failure);
            co_return;
        }
        // The count is the number of items sent, and no cart URL is passed, so the last known one
        // is kept.
        self->done(items.size(), {});
    }(QPointer<KrogerSheetModel>(this), m_generation, items);
}

void KrogerSheetModel::done(qint64 added, const QString &cartUrl)
{
    qCInfo(lcKroger) << "cart: added" << added;
    m_added = added;
    if (!cartUrl.isEmpty())
        m_cartUrl = cartUrl;
    // Emitted even if the phase is already "done", since setPhase would then stay silent and the
    // done texts must refresh.
    emit phaseChanged();
    setPhase(QStringLiteral("done"));
}

void KrogerSheetModel::signInAgain()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // Raising the generation drops any work still running before the disconnect.
    ++m_generation;
    [](QPointer<KrogerSheetModel> self, quint64 generation, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            KrogerStatus status = co_await api::krogerDisconnect(client);
            if (!self || !self->fresh(generation))
                co_return;
            // On success the device client is dropped, a sign-in hint names the chain, and the
            // sheet asks to connect again.
            self->setStatus(status);
            self->m_direct.reset();
            self->setNote(QStringLiteral("Sign in with the %1 account you use in the store app, so the items land "
                                         "in that cart.")
                              .arg(status.chain));
            self->setPhase(QStringLiteral("notConnected"));
        } catch (const std::exception &e) {
            // A failure only sets a note; the phase stays as it was.
            if (self && self->fresh(generation))
                self->setNote(failureText(e));
        }
    }(QPointer<KrogerSheetModel>(this), m_generation, client);
}

QString KrogerSheetModel::connectRoute() const
{
    if (!canConnect())
        return {};
    // The connect URL is percent-encoded whole so it survives as one query value.
    return QStringLiteral("/kroger/connect?url=") + QString::fromLatin1(QUrl::toPercentEncoding(*m_status->connectUrl));
}

void KrogerSheetModel::openExternal(const QString &url)
{
    // Opens only valid http or https URLs, and only when the platform provides a URL opener.
    const QUrl u(url);
    if (m_app && m_app->platform().urlOpener && u.isValid()
        && (u.scheme() == QLatin1String("https") || u.scheme() == QLatin1String("http")))
        m_app->platform().urlOpener->openUrl(u);
}

void KrogerSheetModel::connectInBrowser()
{
    if (canConnect())
        openExternal(*m_status->connectUrl);
}

// With an empty cart URL there is no http or https scheme, so nothing opens.
void KrogerSheetModel::openCartInBrowser() { openExternal(m_cartUrl); }
