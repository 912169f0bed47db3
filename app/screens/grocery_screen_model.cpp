/*
 * Builds the grocery page's data from the app's grocery holder and passes every user action on to
 * that holder as a coroutine. connectHolders subscribes rebuild to the holder's changed signal and
 * starts a 5-second stamp watch, paused while addBusy is set. rebuild groups unticked lines by
 * category, gathers the ticked lines and flattens both into one keyed row list for the list view.
 * Actions go through run, which turns a thrown std::exception into a toast. The view getters read
 * the holder on each call and answer empty or false until m_app is set.
 */
#include "grocery_screen_model.h"

#include "api/grocery_api.h"
#include "app.h"
#include "state/stamp_watch.h"
#include "util/keyed_rows.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

// Picks singular or plural from n: 1 gives "Removed 1 item.", 3 gives "Removed 3 items.".
QString removedMessage(qint64 n)
{
    return QStringLiteral("Removed ") + QString::number(n) + (n == 1 ? QStringLiteral(" item.") : QStringLiteral(" items."));
}

} // namespace

QVariantMap groceryRowMap(const GroceryItem &i)
{
    // The subtitle joins the flag warning and the source titles with " · ". For example, flag
    // "check" with titles A and B gives "⚠ check · A, B", and it is empty when both are absent.
    QStringList subtitle;
    if (!i.flag.isEmpty())
        subtitle.append(QStringLiteral("⚠ ") + i.flag);
    const QStringList titles = i.sourceTitles();
    if (!titles.isEmpty())
        subtitle.append(titles.join(QStringLiteral(", ")));
    QStringList sources;
    for (const GrocerySource &s : i.sources)
        sources.append(s.line());
    return {{QStringLiteral("id"), i.id},
            {QStringLiteral("name"), i.name},
            {QStringLiteral("qtyText"), i.qtyText},
            {QStringLiteral("buy"), i.buy},
            {QStringLiteral("flag"), i.flag},
            {QStringLiteral("checked"), i.checked},
            {QStringLiteral("staple"), i.staple},
            {QStringLiteral("inPantry"), i.inPantry},
            {QStringLiteral("category"), i.category},
            {QStringLiteral("label"), i.label()},
            {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
            {QStringLiteral("sources"), sources}};
}

// The row model is parented to this page, so Qt frees it along with the page.
GroceryScreenModel::GroceryScreenModel(QObject *parent) : PageModel(parent), m_rowModel(new KeyedRows(this)) {}

QAbstractItemModel *GroceryScreenModel::rowModel() const { return m_rowModel; }

GroceryScreenModel::~GroceryScreenModel() = default;

void GroceryScreenModel::connectHolders()
{
    // The watch starts paused if setAddBusy ran before connectHolders, when m_watch was still
    // null. The closing rebuild shows the current list without waiting for a first changed signal.
    connect(m_app->grocery(), &GroceryNotifier::changed, this, &GroceryScreenModel::rebuild);
    m_watch = new StampWatch(m_app->grocery(), 5s, this);
    m_watch->setPaused(m_addBusy);
    m_watch->start();
    rebuild();
}

void GroceryScreenModel::setAddBusy(bool busy)
{
    // An equal value returns early, so no redundant addBusyChanged is emitted. Before
    // connectHolders the flag is only stored, and connectHolders applies it to the watch later.
    if (m_addBusy == busy)
        return;
    m_addBusy = busy;
    if (m_watch)
        m_watch->setPaused(busy);
    emit addBusyChanged();
}

QString GroceryScreenModel::summaryOf(const GroceryList &l)
{
    // For 6 lines with 4 unchecked this gives "4 to buy · 2 done"; when nothing is ticked it is
    // just "4 to buy".
    const int open = l.unchecked();
    QString s = QString::number(open) + QStringLiteral(" to buy");
    if (l.count() > open)
        s += QStringLiteral(" · ") + QString::number(l.count() - open) + QStringLiteral(" done");
    return s;
}

void GroceryScreenModel::rebuild()
{
    const GroceryList &l = m_app->grocery()->list();
    QVariantList sections;
    QVariantList categories;
    // Sections follow the order of l.categories, and each pass scans every item. A category with
    // no unticked lines gets no section but still appears in categories for the menu chips. An
    // unticked line whose category is not in l.categories lands in no section.
    for (const auto &[key, label] : l.categories) {
        categories.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}});
        QVariantList rows;
        for (const GroceryItem &i : l.items)
            if (!i.checked && i.category == key)
                rows.append(groceryRowMap(i));
        if (rows.isEmpty())
            continue;
        sections.append(QVariantMap{{QStringLiteral("key"), key},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("heading"), label.toUpper()},
                                    {QStringLiteral("count"), rows.size()},
                                    {QStringLiteral("items"), rows}});
    }
    QVariantList ticked;
    for (const GroceryItem &i : l.items)
        if (i.checked)
            ticked.append(groceryRowMap(i));
    QVariantList rows;
    // The prefixes "h:", "l:" and the single "t" give every row a key unique across kinds, so
    // heading "h:produce" and line "l:42" never clash. This lets KeyedRows match rows from one
    // rebuild to the next.
    for (const QVariant &v : sections) {
        const QVariantMap sec = v.toMap();
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("heading")},
                                {QStringLiteral("key"), QStringLiteral("h:") + sec.value(QStringLiteral("key")).toString()},
                                {QStringLiteral("label"), sec.value(QStringLiteral("heading"))},
                                {QStringLiteral("count"), sec.value(QStringLiteral("count"))}});
        for (const QVariant &line : sec.value(QStringLiteral("items")).toList()) {
            QVariantMap row = line.toMap();
            row.insert(QStringLiteral("kind"), QStringLiteral("line"));
            row.insert(QStringLiteral("key"), QStringLiteral("l:") + row.value(QStringLiteral("id")).toString());
            rows.append(row);
        }
    }
    if (!ticked.isEmpty()) {
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("ticked")},
                                {QStringLiteral("key"), QStringLiteral("t")},
                                {QStringLiteral("label"), QStringLiteral("Ticked off")},
                                {QStringLiteral("count"), ticked.size()}});
        for (const QVariant &line : ticked) {
            QVariantMap row = line.toMap();
            row.insert(QStringLiteral("kind"), QStringLiteral("line"));
            row.insert(QStringLiteral("key"), QStringLiteral("l:") + row.value(QStringLiteral("id")).toString());
            rows.append(row);
        }
    }
    // All lists are replaced before the single changed signal, so bindings never see the row model
    // and the section lists out of step.
    m_rows = rows;
    m_rowModel->setRows(rows);
    m_sections = sections;
    m_ticked = ticked;
    m_categories = categories;
    emit changed();
}

GroceryScreenModel::View GroceryScreenModel::view() const
{
    if (!m_app)
        return Loading;
    const GroceryNotifier *g = m_app->grocery();
    // A loaded list wins over a failure flag. Without a client (not signed in) the page shows
    // Empty rather than a spinner that never ends.
    if (g->loaded())
        return g->list().isEmpty() ? Empty : List;
    if (g->failed())
        return Failed;
    if (!g->client())
        return Empty;
    return Loading;
}

QString GroceryScreenModel::error() const { return m_app ? m_app->grocery()->error() : QString(); }
QString GroceryScreenModel::summary() const { return m_app ? summaryOf(m_app->grocery()->list()) : QString(); }
bool GroceryScreenModel::anyTicked() const { return m_app && m_app->grocery()->ticked() > 0; }
bool GroceryScreenModel::hasLines() const { return m_app && m_app->grocery()->count() > 0; }
bool GroceryScreenModel::canShop() const
{
    return m_app && m_app->grocery()->loaded() && m_app->grocery()->unchecked() > 0;
}
bool GroceryScreenModel::signedIn() const { return m_app && m_app->grocery()->client() != nullptr; }

QVariantMap GroceryScreenModel::line(qint64 id) const
{
    if (!m_app)
        return {};
    const auto i = m_app->grocery()->item(id);
    return i ? groceryRowMap(*i) : QVariantMap();
}

void GroceryScreenModel::run(std::function<QCoro::Task<void>()> work)
{
    if (!m_app)
        return;
    // The coroutine is started and not awaited, so run returns at once. A failure surfaces only as
    // a toast, which is skipped when the AppState is gone, since app is held as a QPointer.
    [](QPointer<AppState> app, std::function<QCoro::Task<void>()> work) -> QCoro::Task<void> {
        try {
            co_await work();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, std::move(work));
}

void GroceryScreenModel::retry()
{
    if (m_app)
        m_app->grocery()->reload();
}

void GroceryScreenModel::refresh()
{
    run([app = m_app]() { return app->grocery()->refresh(); });
}

void GroceryScreenModel::toggle(qint64 id)
{
    run([app = m_app, id]() { return app->grocery()->toggle(id); });
}

void GroceryScreenModel::remove(qint64 id)
{
    run([app = m_app, id]() { return app->grocery()->remove(id); });
}

void GroceryScreenModel::removeWithUndo(qint64 id)
{
    if (!m_app)
        return;
    const auto item = m_app->grocery()->item(id);
    if (!item)
        return;
    // The server forgets a removed line, so the way back adds it again as typed text.
    const QString text = item->qtyText.isEmpty() ? item->name : item->qtyText + QLatin1Char(' ') + item->name;
    const QString category = item->category;
    [](QPointer<AppState> app, qint64 id, QString label, QString text, QString category) -> QCoro::Task<void> {
        try {
            co_await app->grocery()->remove(id);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
            co_return;
        }
        // The success toast carries an Undo action whose callback starts its own coroutine. That
        // coroutine re-adds the text, then moves any unticked line from the returned list whose
        // label() equals the text back to the saved category when it landed elsewhere.
        if (!app)
            co_return;
        app->toasts()->show(QStringLiteral("Removed ") + label + QLatin1Char('.'), QStringLiteral("Undo"),
                            [app, text, category] {
            [](QPointer<AppState> app, QString text, QString category) -> QCoro::Task<void> {
                try {
                    const auto r = co_await app->grocery()->addText(text, true);
                    if (app && r) {
                        // Put it back in the section it was moved to, if that was not its own.
                        for (const GroceryItem &i : r->list.items)
                            if (!i.checked && i.category != category && i.label() == text)
                                co_await app->grocery()->setCategory(i.id, category);
                    }
                } catch (const std::exception &e) {
                    if (app)
                        app->toasts()->show(failureText(e));
                }
            }(app, text, category);
        });
    }(m_app, id, item->label(), text, category);
}

void GroceryScreenModel::setCategory(qint64 id, const QString &category)
{
    run([app = m_app, id, category]() { return app->grocery()->setCategory(id, category); });
}

void GroceryScreenModel::updateText(qint64 id, const QString &text)
{
    // Text that is empty after trimming sends no request at all.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    run([app = m_app, id, trimmed]() { return app->grocery()->updateText(id, trimmed); });
}

void GroceryScreenModel::clearTicked()
{
    run([app = m_app]() -> QCoro::Task<void> {
        // clear(false) here against clear(true) in clearAll; the toast reports the count the
        // holder returns.
        const qint64 n = co_await app->grocery()->clear(false);
        if (app)
            app->toasts()->show(removedMessage(n));
    });
}

void GroceryScreenModel::clearAll()
{
    run([app = m_app]() -> QCoro::Task<void> {
        const qint64 n = co_await app->grocery()->clear(true);
        if (app)
            app->toasts()->show(removedMessage(n));
    });
}

void GroceryScreenModel::moveTickedToPantry()
{
    run([app = m_app]() -> QCoro::Task<void> {
        // The move goes through the pantry holder, not the grocery one; n is the number of lines
        // it reports moved.
        const qint64 n = co_await app->pantry()->takeFromGrocery();
        if (app)
            app->toasts()->show(QStringLiteral("Moved ") + QString::number(n)
                                + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
                                + QStringLiteral(" to the pantry."));
    });
}

void GroceryScreenModel::listText(bool share)
{
    if (!m_app || !m_app->grocery()->client())
        return;
    run([app = m_app, share]() -> QCoro::Task<void> {
        // A failure to fetch the text propagates to run's catch and becomes a toast. An empty list
        // shows a message and copies nothing.
        const QString text = co_await api::groceryText(app->grocery()->client());
        if (!app)
            co_return;
        if (text.trimmed().isEmpty()) {
            app->toasts()->show(QStringLiteral("The list is empty."));
            co_return;
        }
        if (share && app->platform().sharing) {
            bool shared = true;
            // Any exception from sharing, of any type, falls back to the clipboard copy below. A
            // successful share ends here without a toast.
            try {
                co_await app->platform().sharing->shareText(text, QStringLiteral("Grocery list"));
            } catch (...) {
                shared = false;
            }
            if (shared || !app)
                co_return;
        }
        if (auto clipboard = app->platform().clipboard)
            clipboard->setText(text);
        app->toasts()->show(QStringLiteral("List copied."));
    });
}

void GroceryScreenModel::copyList() { listText(false); }
void GroceryScreenModel::shareList() { listText(true); }

QString GroceryScreenModel::clipboardText() const
{
    // Returns an empty string when the platform has no clipboard.
    if (!m_app || !m_app->platform().clipboard)
        return {};
    return m_app->platform().clipboard->text();
}

void GroceryScreenModel::checkStamp()
{
    // Does nothing before connectHolders has created the watch.
    if (m_watch)
        m_watch->check();
}
