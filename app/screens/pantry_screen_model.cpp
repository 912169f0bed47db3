/*
 * Shows the pantry holder's items to QML as section headings and item rows, and forwards the
 * page's actions to that holder. Rows are rebuilt on each changed signal from the holder, and the
 * same list feeds both the rows property and the keyed model. Actions run as coroutines started on
 * the spot that show any failure as a toast. The two busy flags, for typing and for reading a
 * photo, share busyChanged through setBusy. A photo scan picks a file, shrinks it with
 * preparedPicture, sends it to the server and emits scanned. The names kept from the scan come
 * back through addScanned.
 */
#include "pantry_screen_model.h"

#include "api/grocery_api.h"
#include "app.h"
#include "util/keyed_rows.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>

PantryScreenModel::PantryScreenModel(QObject *parent) : PageModel(parent), m_rowModel(new KeyedRows(this)) {}

QAbstractItemModel *PantryScreenModel::rowModel() const { return m_rowModel; }

void PantryScreenModel::connectHolders()
{
    // PageModel calls this only once m_app is set, so it is not checked here.
    connect(m_app->pantry(), &PantryNotifier::changed, this, &PantryScreenModel::rebuild);
    rebuild();
}

void PantryScreenModel::rebuild()
{
    const PantryList &p = m_app->pantry()->pantry();
    QVariantList rows;
    // Sections follow the order of categories. An item whose category matches no key never gets a
    // row.
    for (const auto &[key, label] : p.categories) {
        QVariantList items;
        // The prefixes "i:" and "h:" keep item keys and heading keys apart in KeyedRows, even when
        // a category key looks like a number.
        for (const PantryItem &i : p.items)
            if (i.category == key)
                items.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("item")},
                                         {QStringLiteral("key"), QStringLiteral("i:") + QString::number(i.id)},
                                         {QStringLiteral("id"), i.id},
                                         {QStringLiteral("name"), i.name},
                                         {QStringLiteral("subtitle"), i.subtitle()},
                                         {QStringLiteral("image"), i.storeProduct ? i.storeProduct->image.value_or(QString()) : QString()}});
        // A category with no items gets no heading either.
        if (items.isEmpty())
            continue;
        // A category labelled Dairy with 3 items gets the label "DAIRY  3", with two spaces before
        // the count.
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("heading")},
                                {QStringLiteral("key"), QStringLiteral("h:") + key},
                                {QStringLiteral("label"), label.toUpper() + QStringLiteral("  ") + QString::number(items.size())}});
        rows.append(items);
    }
    m_rows = rows;
    m_rowModel->setRows(rows);
    emit changed();
}

PantryScreenModel::View PantryScreenModel::view() const
{
    if (!m_app)
        return Loading;
    const PantryNotifier *p = m_app->pantry();
    // Once loaded, or with no client to load from, the page shows the list, even if it is empty.
    // Failed is shown only while nothing has loaded.
    if (p->loaded() || !p->client())
        return List;
    return p->failed() ? Failed : Loading;
}

QString PantryScreenModel::error() const { return m_app ? m_app->pantry()->error() : QString(); }

QString PantryScreenModel::countLine() const
{
    const int n = m_app ? m_app->pantry()->count() : 0;
    if (n == 0)
        return QStringLiteral("Nothing yet. Type staples above (commas separate items), add a receipt or a store-app order, "
                              "scan a shelf or your shopping with the camera, or tick bought items on the grocery list "
                              "and choose “Move ticked to pantry”.");
    // For example, 1 gives "1 thing at home · …" and 3 gives "3 things at home · …".
    return QString::number(n) + (n == 1 ? QStringLiteral(" thing") : QStringLiteral(" things"))
        + QStringLiteral(" at home · recipes you add to the list pre-tick these; the library filter “Uses what I have” ranks by them.");
}

// The pointer picks which flag to change; busyChanged fires only on a real change.
void PantryScreenModel::setBusy(bool *flag, bool on)
{
    if (*flag == on)
        return;
    *flag = on;
    emit busyChanged();
}

void PantryScreenModel::retry()
{
    if (m_app)
        m_app->pantry()->reload();
}

void PantryScreenModel::refresh()
{
    if (!m_app)
        return;
    // Only the app is kept, so the toast still shows after the page has closed.
    [](QPointer<AppState> app) -> QCoro::Task<void> {
        try {
            co_await app->pantry()->refresh();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app);
}

void PantryScreenModel::add(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank text, and a new add while one is still running, are ignored.
    if (!m_app || trimmed.isEmpty() || m_adding)
        return;
    setBusy(&m_adding, true);
    [](QPointer<PantryScreenModel> self, QPointer<AppState> app, QString text) -> QCoro::Task<void> {
        bool added = false;
        try {
            co_await app->pantry()->add(text);
            added = true;
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        // When the page is gone there is no flag left to clear and no field to empty.
        if (!self)
            co_return;
        self->setBusy(&self->m_adding, false);
        // textAdded follows only a successful add.
        if (added)
            emit self->textAdded();
    }(QPointer<PantryScreenModel>(this), m_app, trimmed);
}

void PantryScreenModel::remove(qint64 id)
{
    if (!m_app)
        return;
    [](QPointer<AppState> app, qint64 id) -> QCoro::Task<void> {
        try {
            co_await app->pantry()->remove(id);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, id);
}

QVariantMap PantryScreenModel::amountOf(qint64 id) const
{
    if (!m_app)
        return {};
    const auto item = m_app->pantry()->item(id);
    // An id the holder does not know gives an empty map.
    if (!item)
        return {};
    QStringList product;
    if (item->storeProduct || item->product) {
        // The store product's description is used when it is not empty; otherwise the plain
        // product name is used. For example, an empty description with product "Oat milk" gives
        // "Oat milk".
        const QString description = item->storeProduct && !item->storeProduct->description.isEmpty()
                                        ? item->storeProduct->description
                                        : item->product.value_or(QString());
        if (!description.isEmpty())
            product.append(description);
        if (item->storeProduct && !item->storeProduct->size.isEmpty())
            product.append(item->storeProduct->size);
        if (item->storeProduct && !item->storeProduct->priceLabel().isEmpty())
            product.append(item->storeProduct->priceLabel());
    }
    // productLine joins description, size and price label with " · ", leaving out empty parts. qty
    // shows as 1 when unset, and hasQty tells the editor whether that 1 is real.
    return {{QStringLiteral("id"), item->id},
            {QStringLiteral("name"), item->name},
            {QStringLiteral("size"), item->size.value_or(QString())},
            {QStringLiteral("productLine"), product.join(QStringLiteral(" · "))},
            {QStringLiteral("image"), item->storeProduct ? item->storeProduct->image.value_or(QString()) : QString()},
            {QStringLiteral("stepperLabel"), item->unit ? QStringLiteral("How much at home") : QStringLiteral("How many at home")},
            {QStringLiteral("qty"), item->qty.value_or(1)},
            {QStringLiteral("hasQty"), item->qty.has_value()},
            {QStringLiteral("hasStoreProduct"), item->storeProduct.has_value()},
            {QStringLiteral("unit"), item->unit.value_or(QString())}};
}

QVariantList PantryScreenModel::boughtIds() const
{
    QVariantList ids;
    if (!m_app)
        return ids;
    for (const PantryItem &i : m_app->pantry()->pantry().items) {
        // The cap is checked before each append, so at most maxBuyAgain (100) ids come back, the
        // first found in pantry order.
        if (ids.size() >= maxBuyAgain)
            break;
        if (i.boughtAtStore())
            ids.append(i.id);
    }
    // Although the method is const, an empty result also shows a toast.
    if (ids.isEmpty())
        m_app->toasts()->show(QStringLiteral("Add a receipt or a store-app order first — what you bought can then go back "
                                             "in the cart in a tap."));
    return ids;
}

void PantryScreenModel::amountChosen(qint64 id, double value)
{
    if (!m_app)
        return;
    const auto item = m_app->pantry()->item(id);
    // The request is skipped only when the stored amount equals the new one. An item with no
    // amount is always sent, even when the value is the 1 that amountOf showed.
    if (!item || (item->qty && *item->qty == value))
        return;
    [](QPointer<AppState> app, qint64 id, double value) -> QCoro::Task<void> {
        try {
            co_await app->pantry()->setQty(id, value);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, id, value);
}

void PantryScreenModel::empty()
{
    if (!m_app)
        return;
    [](QPointer<AppState> app) -> QCoro::Task<void> {
        try {
            // clear returns the number removed: 1 gives "Removed 1 item." and 4 gives "Removed 4
            // items."
            const qint64 n = co_await app->pantry()->clear();
            if (app)
                app->toasts()->show(QStringLiteral("Removed ") + QString::number(n)
                                    + (n == 1 ? QStringLiteral(" item.") : QStringLiteral(" items.")));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app);
}

QByteArray PantryScreenModel::preparedPicture(const QByteArray &bytes, QString *name)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Only the header is read here to get the size; the pixels are decoded later by read, and only
    // when needed.
    QImageReader reader(&buffer);
    // Orientation stored in the file is applied when the image is decoded.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // What Qt cannot read goes as it is: the server has the last word on what a picture is.
    if (!size.isValid())
        return bytes;
    // Small enough on both sides and under 4 MiB goes unchanged, with its own name and format. For
    // example, 1500×1000 at 3 MiB is kept, while 1500×1000 at 5 MiB is re-encoded without scaling.
    if (size.width() <= maxPictureSide && size.height() <= maxPictureSide && bytes.size() < 4 * 1024 * 1024)
        return bytes;
    QImage image = reader.read();
    if (image.isNull())
        return bytes;
    // The image is fitted inside 2000×2000 with its shape kept, so 4000×3000 becomes 2000×1500.
    if (image.width() > maxPictureSide || image.height() > maxPictureSide)
        image = image.scaled(maxPictureSide, maxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer outBuffer(&out);
    outBuffer.open(QIODevice::WriteOnly);
    // RGB888 drops any alpha channel before JPEG encoding.
    image.convertToFormat(QImage::Format_RGB888).save(&outBuffer, "JPEG", pictureQuality);
    if (name)
        *name = QFileInfo(*name).completeBaseName() + QStringLiteral(".jpg");
    return out;
}

void PantryScreenModel::scanPhoto()
{
    // Scanning needs a signed-in client, and only one scan runs at a time.
    if (!m_app || !m_app->pantry()->client() || m_reading)
        return;
    [](QPointer<PantryScreenModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        QByteArray bytes;
        QString name;
        try {
            auto picker = app->platform().fileSelection;
            // Errors thrown in this block reach the catch below and show as "Could not open the
            // image: …".
            if (!picker)
                throw std::runtime_error("there is no file chooser here");
            const QString title = QStringLiteral("Choose a photo");
            const QStringList types = QStringLiteral("jpg jpeg png webp bmp gif tif tiff").split(QLatin1Char(' '));
            const QStringList picked = co_await picker->pickFiles(title, types, false);
            // Cancelling the chooser ends without a message.
            if (picked.isEmpty())
                co_return;
            QFile f(picked.first());
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(f.errorString().toStdString());
            name = QFileInfo(f).fileName();
            bytes = preparedPicture(f.readAll(), &name);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not open the image: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        // The reading flag is set only after a file was chosen, so the busy state does not cover
        // the chooser.
        if (!self || !app)
            co_return;
        self->setBusy(&self->m_reading, true);
        std::optional<QList<PantryDetected>> found;
        try {
            found = co_await api::pantryDetect(app->pantry()->client(), bytes, name);
        } catch (const ApiException &e) {
            // The not_configured flag in the error data picks the settings hint over the server's
            // own message.
            const bool notConfigured = e.data() && e.data()->value(QStringLiteral("not_configured")).toBool();
            if (app)
                app->toasts()->show(notConfigured ? QStringLiteral("Scanning needs the smart clean-up key — Settings → Server settings.")
                                                  : e.error());
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        self->setBusy(&self->m_reading, false);
        // found stays empty after any failure, which has already been shown as a toast.
        if (!found)
            co_return;
        // An empty answer is kept apart from a failure and gets its own hint.
        if (found->isEmpty()) {
            if (app)
                app->toasts()->show(QStringLiteral("Nothing recognisable in that photo — try closer, labels facing the camera."));
            co_return;
        }
        QVariantList items;
        for (const PantryDetected &d : *found)
            items.append(QVariantMap{{QStringLiteral("name"), d.name},
                                     {QStringLiteral("detail"), d.detail.value_or(QString())},
                                     {QStringLiteral("already"), d.already},
                                     {QStringLiteral("keep"), d.keep}});
        emit self->scanned(items);
    }(QPointer<PantryScreenModel>(this), m_app);
}

void PantryScreenModel::addScanned(const QStringList &names)
{
    if (!m_app || names.isEmpty())
        return;
    [](QPointer<AppState> app, QStringList names) -> QCoro::Task<void> {
        try {
            // The names go through the same add call as typed text, one per line. The toast counts
            // the names sent, not what the holder ended up adding.
            co_await app->pantry()->add(names.join(QLatin1Char('\n')));
            if (app)
                app->toasts()->show(QStringLiteral("Added ") + QString::number(names.size())
                                    + (names.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
                                    + QStringLiteral(" to the pantry."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, names);
}
