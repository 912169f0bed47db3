/*
 * Moves the receipt-scan page through its phases: intro, reading, results, nothing and error.
 * choose or readShared hand file paths to read, which uploads them through the pantry receipt
 * call. The detected lines go into ReceiptItemsModel, where the user ticks, renames and counts
 * them before add sends the kept ones to the pantry. A generation counter, bumped by read and
 * scanAnother, lets each upload coroutine notice that it was replaced and drop its result. When
 * the server returns a review id, clientNote and outcomeNote are sent back as notes on how the
 * reading went.
 */
#include "receipt_scan_model.h"

#include "app.h"
#include "core/router.h"
#include "state/pantry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>

// ---- The lines ----

QHash<int, QByteArray> ReceiptItemsModel::roleNames() const
{
    // These role names are what the list's delegates bind to, so renaming one here breaks every
    // binding that uses the old name.
    return {{NameRole, "name"}, {KeptRole, "kept"}, {SubtitleRole, "subtitle"}, {QtyRole, "qty"}, {UnitRole, "unit"}};
}

QVariant ReceiptItemsModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value instead of indexing the list.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PantryDetected &i = m_items[index.row()];
    switch (role) {
    // The name comes from m_names, so it shows the user's edit; the item's own name stays the
    // server's reading for outcomeNote.
    case NameRole: return m_names[index.row()];
    case KeptRole: return i.keep;
    // Joins only the parts that apply, with " · " between them. A line marked unsure with a size
    // shows the question text, a dot and the size. A line with none of the four parts shows an
    // empty subtitle.
    case SubtitleRole: {
        QStringList parts;
        if (i.unsure)
            parts.append(QStringLiteral("❓ not sure you got this — tick it if you did"));
        if (i.product && !i.product->isEmpty())
            parts.append(*i.product);
        if (i.size && !i.size->isEmpty())
            parts.append(*i.size);
        if (i.already)
            parts.append(QStringLiteral("🏠 adds to what’s at home"));
        return parts.join(QStringLiteral(" · "));
    }
    case QtyRole: return i.qty;
    case UnitRole: return i.unit.value_or(QString());
    default: return {};
    }
}

// Replaces every row at once and reseeds the names from the read names, dropping any earlier
// edits. Names and items keep the same length, which data, add and outcomeNote rely on when they
// index both by row.
void ReceiptItemsModel::reset(QList<PantryDetected> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_names.clear();
    for (const PantryDetected &i : m_items)
        m_names.append(i.name);
    endResetModel();
}

// ---- The page ----

ReceiptScanModel::ReceiptScanModel(QObject *parent) : PageModel(parent), m_items(new ReceiptItemsModel(this))
{
    // Ticks once a second while a reading runs. Each tick recomputes the elapsed seconds from
    // m_started instead of counting ticks, so a late tick still shows the true time.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_elapsed = int(m_started.secsTo(QDateTime::currentDateTime()));
        emit progressChanged();
    });
}

QStringList ReceiptScanModel::pictureUrls() const
{
    QStringList out;
    for (const QString &p : m_paths)
        out.append(QUrl::fromLocalFile(p).toString());
    return out;
}

int ReceiptScanModel::keptCount() const
{
    int n = 0;
    for (const PantryDetected &i : m_items->items())
        n += i.keep ? 1 : 0;
    return n;
}

bool ReceiptScanModel::allKept() const
{
    const auto &items = m_items->items();
    // all_of is true for an empty list, so an empty reading counts as all kept.
    return std::all_of(items.begin(), items.end(), [](const PantryDetected &i) { return i.keep; });
}

QString ReceiptScanModel::heading() const
{
    return m_scan && m_scan->store ? QStringLiteral("Bought at ") + *m_scan->store : QStringLiteral("What you bought");
}

QString ReceiptScanModel::countLine() const
{
    const int n = m_items->rowCount();
    QString line = QStringLiteral("%1 item%2 · untick anything wrong, tap a name to fix it, − / + for how many.")
                       .arg(n)
                       .arg(n == 1 ? "" : "s");
    // Any reading not marked via "model", and the case of no scan at all, gets the extra warning
    // sentence.
    if (!m_scan || m_scan->via != QLatin1String("model"))
        line += QStringLiteral(" Read without the smart clean-up, so some names may need fixing.");
    return line;
}

QString ReceiptScanModel::unreadableText() const
{
    // Empty when no line was cut off, so the page can hide the note. One line is worded on its
    // own; 3 reads "3 lines couldn't be read …".
    if (!m_scan || m_scan->unreadable <= 0)
        return {};
    return (m_scan->unreadable == 1 ? QStringLiteral("One line") : QStringLiteral("%1 lines").arg(m_scan->unreadable))
           + QStringLiteral(" couldn’t be read — the name was cut off between screenshots or hidden behind a button. ")
           + QStringLiteral("Record while you scroll keeps every line whole.");
}

void ReceiptScanModel::setPhase(const QString &phase)
{
    m_phase = phase;
    emit phaseChanged();
}

void ReceiptScanModel::fail(const QString &text)
{
    m_error = text;
    setPhase(QStringLiteral("error"));
}

void ReceiptScanModel::choose()
{
    // Refuses while a reading runs, and on platforms without a file picker.
    if (!m_app || !m_app->platform().fileSelection || m_phase == QLatin1String("reading"))
        return;
    [](QPointer<ReceiptScanModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        QStringList picked;
        try {
            const QString title = QStringLiteral("Choose screenshots or photos");
            const QStringList types = QStringLiteral("jpg jpeg png webp bmp gif tif tiff").split(QLatin1Char(' '));
            // Multiple files may be picked, limited to the listed image extensions.
            picked = co_await app->platform().fileSelection->pickFiles(title, types, true);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not open the images: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        // Nothing is read when the page or the app went away while the picker was open, or when
        // nothing came back.
        if (!self || !app || picked.isEmpty())
            co_return;
        // Extra picks are cut to the first maxPictures: 11 picked gives 8 read and a toast.
        if (picked.size() > maxPictures) {
            app->toasts()->show(QStringLiteral("Using the first 8 images."));
            picked = picked.mid(0, maxPictures);
        }
        self->read(picked, QStringLiteral("images"));
    }(QPointer<ReceiptScanModel>(this), m_app);
}

void ReceiptScanModel::readShared(const QStringList &paths)
{
    QStringList local;
    // The cut to maxPictures happens before conversion and without a message. File URLs become
    // local paths; anything else passes through as given.
    for (const QString &p : paths.mid(0, maxPictures)) {
        const QUrl url(p);
        local.append(url.isLocalFile() ? url.toLocalFile() : p);
    }
    read(local, QStringLiteral("shared"));
}

void ReceiptScanModel::read(const QStringList &paths, const QString &source)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || paths.isEmpty())
        return;
    // Bumped first, so any upload still running sees a different generation and discards its
    // result. The coroutine receives the new value.
    ++m_generation;
    m_paths = paths;
    m_source = source;
    // The old scan and list are cleared, and keptChanged is emitted, so the page shows no stale
    // counts while reading.
    m_scan.reset();
    m_items->reset({});
    m_fraction = 0;
    m_elapsed = 0;
    m_started = QDateTime::currentDateTime();
    m_clock.start();
    setPhase(QStringLiteral("reading"));
    emit progressChanged();
    emit keptChanged();
    [](QPointer<ReceiptScanModel> self, quint64 generation, std::shared_ptr<ApiClient> client, QStringList paths,
       QString source) -> QCoro::Task<void> {
        QList<api::ReceiptPicture> pictures;
        QList<qint64> sizes;
        qint64 total = 0;
        QString failure;
        for (const QString &path : paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                failure = QStringLiteral("Could not read the images: ") + f.errorString();
                break;
            }
            // Cutting at the last backslash keeps only the final piece of a name that still
            // carries one. An empty name falls back to a fixed file name.
            QString name = QFileInfo(path).fileName().section(QLatin1Char('\\'), -1);
            if (name.isEmpty())
                name = QStringLiteral("receipt.jpg");
            // Checked on the sizes first, so a huge file is never read whole.
            total += f.size();
            // The running total is taken from f.size() before readAll. The loop therefore stops at
            // the first file that pushes the total over maxTotalBytes, and that file is never
            // loaded.
            if (total > maxTotalBytes)
                break;
            pictures.append({name, f.readAll()});
            sizes.append(pictures.last().bytes.size());
        }
        // A file that would not open is reported first; the size message applies only when every
        // file opened.
        if (failure.isEmpty() && total > maxTotalBytes)
            failure = QStringLiteral("Those images are too large together — choose fewer at a time.");
        if (!failure.isEmpty()) {
            // A stale run touches neither the clock nor the phase of the newer reading.
            if (self && self->m_generation == generation) {
                self->m_clock.stop();
                self->fail(failure);
            }
            co_return;
        }
        self->m_sizes = sizes;
        // Progress callbacks check the generation too, so a replaced upload cannot move the bar.
        // The fraction is clamped to 0..1 and stays 0 while the total is 0: 512 of 1024 sent gives
        // 0.5.
        SendProgress progress = [self, generation](qint64 sent, qint64 all) {
            if (!self || self->m_generation != generation)
                return;
            self->m_fraction = all > 0 ? std::clamp(double(sent) / double(all), 0.0, 1.0) : 0.0;
            emit self->progressChanged();
        };
        // Times only the upload and the server's reading, for the round-trip figure in the client
        // note.
        QElapsedTimer roundTrip;
        roundTrip.start();
        std::optional<api::ReceiptScan> scan;
        try {
            scan = co_await api::pantryReceipt(client, pictures, progress, source);
        } catch (const ApiException &e) {
            // A not_configured flag in the error data becomes a pointer to the server settings;
            // any other API error shows the server's own text.
            failure = e.data() && e.data()->value(QStringLiteral("not_configured")).toBool()
                          ? QStringLiteral("Reading receipts needs the smart clean-up key or OCR on the server — "
                                           "Settings → Server settings.")
                          : e.error();
        } catch (const std::exception &e) {
            failure = QStringLiteral("Could not read the images: ") + QString::fromUtf8(e.what());
        }
        // After the await, the page may be gone or already replaced by scanAnother or a newer
        // read; either way the result is dropped silently.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_clock.stop();
        if (!scan) {
            self->fail(failure);
            co_return;
        }
        self->m_scan = scan;
        // The client note is sent only when the server gave a review id, and before the list is
        // shown; the outcome note follows later from add.
        if (scan->reviewId)
            self->review(self->clientNote(double(roundTrip.elapsed()) / 1000.0), std::nullopt);
        self->m_items->reset(scan->items);
        emit self->keptChanged();
        // An empty reading lands on the nothing phase rather than an empty results list.
        self->setPhase(scan->items.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("results"));
    }(QPointer<ReceiptScanModel>(this), m_generation, client, paths, source);
}

QJsonObject ReceiptScanModel::clientNote(double roundTripSeconds) const
{
    QJsonArray bytes;
    for (qint64 s : m_sizes)
        bytes.append(double(s));
    // An app with no version set sends an empty app field instead of a bare "+0".
    const QString version = QCoreApplication::applicationVersion();
    QString platform = QSysInfo::productType().toLower();
    // productType names the distribution on Linux-like systems, so anything other than windows or
    // macos reports the kernel type.
    if (platform != QLatin1String("windows") && platform != QLatin1String("macos"))
        platform = QSysInfo::kernelType().toLower();
    // The round trip is rounded to three decimals: 2.34567 seconds becomes 2.346.
    return {{QStringLiteral("app"), version.isEmpty() ? QString() : version + QStringLiteral("+0")},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("os"), QSysInfo::prettyProductName()},
            {QStringLiteral("source"), m_source},
            {QStringLiteral("frames_recorded"), 0},
            {QStringLiteral("images_sent"), int(m_sizes.size())},
            {QStringLiteral("image_bytes"), bytes},
            {QStringLiteral("recording_seconds"), QJsonValue::Null},
            {QStringLiteral("round_trip_seconds"), std::round(roundTripSeconds * 1000) / 1000}};
}

QJsonObject ReceiptScanModel::outcomeNote() const
{
    QJsonArray lines;
    const auto &items = m_items->items();
    for (int r = 0; r < items.size(); ++r) {
        const PantryDetected &i = items[r];
        // Each line reports the server's reading, whether it was kept and the final quantity.
        // renamed is added only when the trimmed edit differs, so a name changed only in
        // surrounding spaces counts as unchanged.
        QJsonObject line{{QStringLiteral("read"), i.name}, {QStringLiteral("kept"), i.keep}, {QStringLiteral("qty"), i.qty}};
        const QString edited = m_items->names()[r].trimmed();
        if (edited != i.name)
            line.insert(QStringLiteral("renamed"), edited);
        if (i.unit)
            line.insert(QStringLiteral("unit"), *i.unit);
        if (i.already)
            line.insert(QStringLiteral("already_home"), true);
        lines.append(line);
    }
    return {{QStringLiteral("lines"), lines}};
}

void ReceiptScanModel::review(std::optional<QJsonObject> clientNote, std::optional<QJsonObject> outcome)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Does nothing without a review id, because reviews exist only for readings the server
    // flagged.
    if (!client || !m_scan || !m_scan->reviewId)
        return;
    [](std::shared_ptr<ApiClient> client, qint64 id, std::optional<QJsonObject> clientNote,
       std::optional<QJsonObject> outcome) -> QCoro::Task<void> {
        // Any failure is swallowed; a lost review note never reaches the user.
        try {
            co_await api::pantryReceiptReview(client, id, clientNote, outcome);
        } catch (const std::exception &) {
            // Only for the server's own review of its reading.
        }
    }(client, *m_scan->reviewId, clientNote, outcome);
}

void ReceiptScanModel::scanAnother()
{
    // Not allowed while an add runs. Bumping the generation abandons any upload still in flight,
    // and the phase returns to intro.
    if (m_adding)
        return;
    ++m_generation;
    m_clock.stop();
    m_scan.reset();
    m_items->reset({});
    m_paths.clear();
    emit keptChanged();
    setPhase(QStringLiteral("intro"));
}

void ReceiptScanModel::toggle(int row)
{
    if (row < 0 || row >= m_items->rowCount())
        return;
    // Flips one row and refreshes only that row; keptChanged then updates the count and the
    // all-kept state.
    m_items->at(row).keep = !m_items->at(row).keep;
    m_items->changed(row);
    emit keptChanged();
}

void ReceiptScanModel::setName(int row, const QString &name)
{
    if (row >= 0 && row < m_items->rowCount())
        m_items->setName(row, name);
}

void ReceiptScanModel::setQty(int row, double qty)
{
    // Rejects zero, negative values and NaN alike, since NaN fails qty > 0.
    if (row < 0 || row >= m_items->rowCount() || !(qty > 0))
        return;
    m_items->at(row).qty = qty;
    m_items->changed(row);
}

void ReceiptScanModel::allOrNone()
{
    // If every row is kept, every row turns off; otherwise every row turns on. With 3 of 5 kept,
    // the result is 5 of 5.
    const bool to = !allKept();
    for (int r = 0; r < m_items->rowCount(); ++r)
        m_items->at(r).keep = to;
    // One dataChanged covers the whole range. It is skipped for an empty list, where the last
    // index would be -1.
    if (m_items->rowCount() > 0)
        emit m_items->dataChanged(m_items->index(0), m_items->index(m_items->rowCount() - 1));
    emit keptChanged();
}

void ReceiptScanModel::add()
{
    if (!m_app || m_adding)
        return;
    // The outcome note goes before filtering, so it covers rows that end up not added, and it is
    // sent even when nothing gets added.
    review(std::nullopt, outcomeNote());
    QList<QJsonObject> toAdd;
    const auto &items = m_items->items();
    for (int r = 0; r < items.size(); ++r) {
        const QString name = m_items->names()[r].trimmed();
        // A kept row whose edited name trims to nothing is skipped, and each added item carries
        // the edited name.
        if (items[r].keep && !name.isEmpty())
            toAdd.append(items[r].toAdd(name));
    }
    // With nothing left to add, the method returns without a message and adding stays false.
    if (toAdd.isEmpty())
        return;
    m_adding = true;
    emit addingChanged();
    [](QPointer<ReceiptScanModel> self, QPointer<AppState> app, QList<QJsonObject> toAdd) -> QCoro::Task<void> {
        bool added = false;
        try {
            co_await app->pantry()->addItems(toAdd);
            added = true;
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        // adding is cleared before the success toast and the jump to the pantry page.
        if (self) {
            self->m_adding = false;
            emit self->addingChanged();
        }
        if (added && app) {
            const qsizetype n = toAdd.size();
            app->toasts()->show(QStringLiteral("Added %1 item%2 to the pantry.").arg(n).arg(n == 1 ? "" : "s"));
            app->router()->go(QStringLiteral("/pantry"));
        }
    }(QPointer<ReceiptScanModel>(this), m_app, toAdd);
}
