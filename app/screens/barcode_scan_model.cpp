/*
 * Turns scanner reports into pantry additions, one code at a time. handleCodes picks the first
 * non-blank code, drops short ones and a repeat of the last code within repeatSeconds, marks the
 * model busy, stops the scanner and starts lookUp, which asks Open Food Facts for a name and emits
 * confirmRequested. The page's reply comes back through confirmed, which either finishes at once
 * or runs add. add stores the name, counts it and toasts, and finish clears busy and restarts the
 * scanner. The coroutines hold the model only through a QPointer and check m_closed, so a page
 * left mid-way gets no confirmation request and no scanner restart.
 */
#include "barcode_scan_model.h"

#include "api/api_exception.h"
#include "api/open_food_facts.h"
#include "app.h"
#include "services/barcode_reader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

// Outlives every visit of the page, so a look-up still on its way when the page closes ends
// normally instead of losing its reply.
QNetworkAccessManager *sharedNetwork()
{
    // Created on first use and parented to the application object; if it is ever deleted the
    // QPointer turns null and the next call makes a new one.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

} // namespace

// m_lastAt starts at the epoch, a valid time far in the past; it is only compared once m_lastCode
// holds a code.
BarcodeScanModel::BarcodeScanModel(QObject *parent)
    : PageModel(parent), m_lastAt(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
{
}

QString BarcodeScanModel::summary() const
{
    if (m_added.isEmpty())
        return QStringLiteral("Nothing scanned yet");
    // Newest first, at most three: added [A, B, C, D] gives "Added: D, C, B…".
    QStringList newest;
    for (qsizetype i = m_added.size() - 1; i >= 0 && newest.size() < 3; --i)
        newest.append(m_added.at(i));
    return QStringLiteral("Added: ") + newest.join(QStringLiteral(", "))
           + (m_added.size() > 3 ? QStringLiteral("…") : QString());
}

QString BarcodeScanModel::doneLabel() const
{
    if (m_added.isEmpty())
        return QStringLiteral("Close");
    return QStringLiteral("Done (") + QString::number(m_added.size()) + QLatin1Char(')');
}

void BarcodeScanModel::setBusy(bool on)
{
    // No changed signal when the value is the same.
    if (m_busy == on)
        return;
    m_busy = on;
    emit changed();
}

void BarcodeScanModel::setNetwork(QNetworkAccessManager *network) { m_network = network; }

QNetworkAccessManager *BarcodeScanModel::network()
{
    // A network set by setNetwork is used while it still exists; otherwise the shared one.
    return m_network ? m_network.data() : sharedNetwork();
}

void BarcodeScanModel::toast(const QString &text)
{
    if (m_app)
        m_app->toasts()->show(text);
}

void BarcodeScanModel::handleCodes(const QStringList &codes)
{
    // While a code is in flight every further report is ignored, including picture and typed
    // codes.
    if (m_busy || m_closed)
        return;
    QString code;
    // If every entry is blank, code ends empty and the length check below rejects it.
    for (const QString &c : codes) {
        code = c.trimmed();
        if (!code.isEmpty())
            break;
    }
    if (code.size() < minCodeLength)
        return;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    // The same code within 5 seconds is dropped: read at 0 s and 4 s it is looked up once, read
    // again at 5 s it is looked up again. A different code is always taken.
    if (m_lastCode == code && m_lastAt.secsTo(now) < repeatSeconds)
        return;
    m_lastCode = code;
    m_lastAt = now;
    setBusy(true);
    // The scanner is restarted only by finish.
    emit scannerStop();
    // The task is not awaited; the model learns of its end through confirmRequested.
    lookUp(QPointer<BarcodeScanModel>(this), code);
}

QCoro::Task<void> BarcodeScanModel::lookUp(QPointer<BarcodeScanModel> self, QString code)
{
    // Read before the suspension, since the model may be gone once the look-up returns.
    QNetworkAccessManager *network = self->network();
    const QUrl base = openFoodFactsBase();
    const QString name = co_await openfoodfacts::productName(network, code, base);
    // A look-up answering after the page closed asks nothing.
    if (!self || self->m_closed)
        co_return;
    // Set just before asking, so confirmed accepts exactly the one reply to this question.
    self->m_awaitingAnswer = true;
    emit self->confirmRequested(code, name, !name.isEmpty());
}

void BarcodeScanModel::confirmed(const QString &text)
{
    // Only the one answer to the question asked; a second click is not a second add.
    if (!m_awaitingAnswer || m_closed)
        return;
    m_awaitingAnswer = false;
    const QString name = text.trimmed();
    // An empty name skips this code: the scanner restarts without any add.
    if (name.isEmpty()) {
        finish();
        return;
    }
    add(QPointer<BarcodeScanModel>(this), name);
}

QCoro::Task<void> BarcodeScanModel::add(QPointer<BarcodeScanModel> self, QString text)
{
    // Copied into the frame before suspending; the model may be destroyed while the add runs.
    QPointer<AppState> app = self->m_app;
    const AddFunction addTo = self->m_add;
    QPointer<PantryNotifier> pantry = app ? app->pantry() : nullptr;
    std::optional<QString> failure;
    try {
        // An injected add function takes precedence over the pantry holder.
        if (addTo)
            co_await addTo(text);
        else if (pantry)
            co_await pantry->add(text);
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!self) {
        // Nobody to count for any more; a failure is still worth saying.
        if (failure && app)
            app->toasts()->show(QStringLiteral("Could not add: ") + *failure);
        co_return;
    }
    if (failure) {
        self->toast(QStringLiteral("Could not add: ") + *failure);
    } else {
        self->m_added.append(text);
        emit self->changed();
        self->toast(QStringLiteral("Added ") + text + QStringLiteral(" — ") + QString::number(self->m_added.size())
                    + QStringLiteral(" this session."));
    }
    // A closed page stays busy and the scanner is not restarted.
    if (!self->m_closed)
        self->finish();
}

void BarcodeScanModel::finish()
{
    setBusy(false);
    emit scannerStart();
}

void BarcodeScanModel::closed()
{
    m_closed = true;
    m_awaitingAnswer = false;
}

QString BarcodeScanModel::decodeFile(const QString &pathOrUrl) const
{
    const QUrl url(pathOrUrl);
    // file: URLs become local paths; anything else is taken as a path as it stands.
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    const auto decoded = barcode::decodeFile(path);
    return decoded ? decoded->text : QString();
}

void BarcodeScanModel::pickPicture()
{
    // No picker on this platform, or a code already in flight: nothing is asked.
    if (!m_app || !m_app->platform().fileSelection || busy())
        return;
    // Everything is passed as parameters rather than captures, because the lambda object is a
    // temporary that ends before the coroutine resumes; parameters live in the coroutine frame.
    [](QPointer<BarcodeScanModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        QStringList picked;
        try {
            const QString title = QStringLiteral("Choose a picture of a barcode");
            const QStringList types = QStringLiteral("jpg jpeg png webp bmp gif tif tiff").split(QLatin1Char(' '));
            picked = co_await app->platform().fileSelection->pickFiles(title, types, false);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not open the image: ") + QString::fromUtf8(e.what()));
            co_return;
        }
        if (!self || picked.isEmpty())
            co_return;
        const QString code = self->decodeFile(picked.first());
        if (code.isEmpty()) {
            self->toast(QStringLiteral("No barcode found in that picture — try a sharper, closer one."));
            co_return;
        }
        // A picture's code goes through the same checks as a camera read: busy, length and repeat
        // window.
        self->handleCodes({code});
    }(QPointer<BarcodeScanModel>(this), m_app);
}

QString BarcodeScanModel::typedProblem(const QString &typed) const { return barcode::typedCodeProblem(typed); }

QString BarcodeScanModel::cleanTyped(const QString &typed) const { return barcode::cleanTyped(typed); }
