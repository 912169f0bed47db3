/*
 * Shows the grocery list for use in the store. rowsOf turns the list into flat section and line
 * rows, rebuild reruns it whenever the grocery holder changes, and KeyedRows carries the rows to
 * the view. connectHolders keeps the display awake and starts a StampWatch on the grocery holder
 * with a 4-second interval; close undoes both once, and the destructor calls it as well. m_opened
 * holds the finished sections the user unfolded by hand, and rebuild drops any that are no longer
 * finished.
 */
#include "shopping_mode_model.h"

#include "app.h"
#include "state/stamp_watch.h"
#include "util/keyed_rows.h"

using namespace std::chrono_literals;

ShoppingModeModel::ShoppingModeModel(QObject *parent) : PageModel(parent), m_rowModel(new KeyedRows(this)) {}

QAbstractItemModel *ShoppingModeModel::rowModel() const { return m_rowModel; }

ShoppingModeModel::~ShoppingModeModel()
{
    close();
}

void ShoppingModeModel::connectHolders()
{
    // Keep-awake is optional per platform and may throw; m_awake records success so close releases
    // only what was taken.
    if (auto awake = m_app->platform().keepAwake) {
        try {
            awake->setKeepAwake(true);
            m_awake = true;
        } catch (...) {
            // The display may dim; the list still works.
        }
    }
    connect(m_app->grocery(), &GroceryNotifier::changed, this, &ShoppingModeModel::rebuild);
    m_watch = new StampWatch(m_app->grocery(), 4s, this);
    m_watch->start();
    rebuild();
}

void ShoppingModeModel::close()
{
    // std::exchange lets close run once: the destructor's call after a manual close returns here.
    // Without an app nothing was started.
    if (!m_app || std::exchange(m_closed, true))
        return;
    if (m_watch)
        m_watch->stop();
    if (m_awake) {
        m_awake = false;
        if (auto awake = m_app->platform().keepAwake) {
            try {
                awake->setKeepAwake(false);
            } catch (...) {
            }
        }
    }
}

QVariantList ShoppingModeModel::rowsOf(const GroceryList &list, const QSet<QString> &opened)
{
    QVariantList rows;
    // Sections follow the order of list.categories; an item whose category is not listed there
    // gets no row.
    for (const auto &[key, label] : list.categories) {
        QList<const GroceryItem *> open;
        QList<const GroceryItem *> done;
        for (const GroceryItem &i : list.items)
            if (i.category == key)
                (i.checked ? done : open).append(&i);
        const int total = int(open.size() + done.size());
        // A category with no items gets no header.
        if (total == 0)
            continue;
        const bool finished = open.isEmpty();
        // An unfinished section is always shown; a finished one only when opened by hand. With 2
        // of 5 done, right reads "2/5"; with 5 of 5 it reads "✓ done", plus " · tap to hide" when
        // opened.
        const bool shown = !finished || opened.contains(key);
        QString right = finished ? QStringLiteral("✓ done") : QString::number(done.size()) + QLatin1Char('/') + QString::number(total);
        if (finished && shown)
            right += QStringLiteral(" · tap to hide");
        // The "s:" and "l:" prefixes keep a section key and an item id from colliding in
        // KeyedRows.
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("section")},
                                {QStringLiteral("key"), QStringLiteral("s:") + key},
                                {QStringLiteral("section"), key},
                                {QStringLiteral("label"), label.toUpper()},
                                {QStringLiteral("finished"), finished},
                                {QStringLiteral("open"), shown},
                                {QStringLiteral("right"), right}});
        if (!shown)
            continue;
        for (const auto *group : {&open, &done})
            for (const GroceryItem *i : *group)
                rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("line")},
                                        {QStringLiteral("key"), QStringLiteral("l:") + QString::number(i->id)},
                                        {QStringLiteral("id"), i->id},
                                        {QStringLiteral("label"), i->label()},
                                        {QStringLiteral("checked"), i->checked}});
    }
    return rows;
}

void ShoppingModeModel::rebuild()
{
    const GroceryList &l = m_app->grocery()->list();
    // A section that is no longer finished is simply open; forget that it was opened by hand,
    // so it folds again when it is finished next.
    QSet<QString> keep;
    for (const QString &key : std::as_const(m_opened)) {
        // A key with no items left at all also counts as finished, so it stays opened.
        const bool finished = std::none_of(l.items.begin(), l.items.end(),
                                           [&](const GroceryItem &i) { return i.category == key && !i.checked; });
        if (finished)
            keep.insert(key);
    }
    m_opened = keep;
    m_rows = rowsOf(l, m_opened);
    m_rowModel->setRows(m_rows);
    emit changed();
}

QString ShoppingModeModel::title() const
{
    if (!m_app)
        return {};
    const int open = m_app->grocery()->unchecked();
    return open == 0 ? QStringLiteral("All done! 🎉") : QString::number(open) + QStringLiteral(" to buy");
}

bool ShoppingModeModel::loaded() const { return m_app && m_app->grocery()->loaded(); }
bool ShoppingModeModel::empty() const { return m_app && m_app->grocery()->list().isEmpty(); }

void ShoppingModeModel::toggle(qint64 id)
{
    if (!m_app)
        return;
    // Not awaited here; the page's rows move when the grocery holder signals a change.
    [](QPointer<AppState> app, qint64 id) -> QCoro::Task<void> {
        try {
            co_await app->grocery()->toggle(id);
        } catch (...) {
            // Put back by the list; this page says nothing.
        }
    }(m_app, id);
}

void ShoppingModeModel::flipSection(const QString &key)
{
    if (!m_app)
        return;
    const GroceryList &l = m_app->grocery()->list();
    const bool finished = std::none_of(l.items.begin(), l.items.end(),
                                       [&](const GroceryItem &i) { return i.category == key && !i.checked; });
    // An unfinished header is ignored, which keeps m_opened to finished sections only.
    if (!finished)
        return;
    if (m_opened.contains(key))
        m_opened.remove(key);
    else
        m_opened.insert(key);
    // The list itself has not changed, so the rows are rebuilt without the pruning rebuild does.
    m_rows = rowsOf(l, m_opened);
    m_rowModel->setRows(m_rows);
    emit changed();
}

void ShoppingModeModel::checkStamp()
{
    // Asks for a check between the 4-second rounds; before connectHolders there is no watch and
    // nothing happens.
    if (m_watch)
        m_watch->check();
}
