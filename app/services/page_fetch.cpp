/*
 * Fetches a web page with a separate network manager. The fetch has a connect watchdog, a transfer
 * timeout and a byte cap, and the page is decoded by its declared charset. BlockedHosts keeps
 * normalised host names in the preference store under "blockedHosts" and trims the list to the
 * newest maxHosts entries. sharelinks finds the first link in shared text and peels off up to
 * three layers of share or redirect wrappers.
 */
#include "page_fetch.h"

#include "api/api_exception.h"
#include "core/platform.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcorosignal.h>

namespace pagefetch {

namespace {

// One manager for every page fetch, apart from the server's client and its cookies.
QNetworkAccessManager &network()
{
    // Created once on first use and never deleted. The redirect policy refuses any redirect from
    // https to http.
    static QNetworkAccessManager *nam = [] {
        auto *n = new QNetworkAccessManager();
        n->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return n;
    }();
    return *nam;
}

QString decode(const QByteArray &body, const QByteArray &contentType)
{
    // The header's charset, else the page's own meta tag, else UTF-8.
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-:]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString name;
    // For example, "text/html; charset=ISO-8859-1" captures "ISO-8859-1". Only the first 4096
    // bytes of the body are searched for a meta tag.
    auto m = charsetRe.match(QString::fromLatin1(contentType));
    if (!m.hasMatch())
        m = charsetRe.match(QString::fromLatin1(body.left(4096)));
    if (m.hasMatch())
        name = m.captured(1);
    QStringDecoder decoder(name.isEmpty() ? "UTF-8" : name.toLatin1().constData());
    // A charset name that Qt does not know falls back to UTF-8 instead of failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

} // namespace

QCoro::Task<QString> fetchPageHtml(QUrl url, Limits limits)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like "
                                       "Gecko) Chrome/126.0.0.0 Mobile Safari/537.36");
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "en-US,en;q=0.9");
    request.setMaximumRedirectsAllowed(limits.redirects);
    // The transfer timeout is in milliseconds and restarts whenever data arrives.
    request.setTransferTimeout(int(limits.receive.count()));
    QPointer<QNetworkReply> reply = network().get(request);
    QByteArray body;
    bool cut = false;
    bool answered = false;
    // No answer at all within the connect limit ends the fetch; after that the transfer timeout
    // covers a site that stops sending.
    QTimer::singleShot(limits.connect, reply, [reply, &answered] {
        if (!answered && reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // Headers arriving count as an answer, even before any body bytes.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&answered] { answered = true; });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &cut, &answered, limits] {
        answered = true;
        if (cut)
            return;
        // Only the remaining allowance is read. For example, with the 8 MiB cap (8,388,608) and
        // 8,388,000 bytes already held, at most 608 more are taken.
        body += reply->read(limits.maxBytes - body.size());
        if (body.size() >= limits.maxBytes) {
            cut = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    // A reply that has already finished will not emit finished again, so the await is skipped.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    // Bytes still buffered when the reply finished are collected here, within the cap.
    if (!cut)
        body += reply->read(limits.maxBytes - body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // The handlers capture this coroutine's locals by reference, so they are cut off before the
    // function returns.
    reply->disconnect();
    reply->deleteLater();
    // Any status from 300 upward counts as a refusal, which includes a redirect that was not
    // followed. Status 0 means no HTTP answer, and that case falls to the error check.
    if (status >= 400 || (status >= 300 && status < 400))
        throw ApiException(QStringLiteral("The site refused the request (HTTP %1).").arg(status), status, false);
    // A cancellation that the byte cap caused is not a failure, and the truncated page is used. An
    // abort by the connect watchdog leaves cut false and does throw.
    if (error != QNetworkReply::NoError && !(cut && error == QNetworkReply::OperationCanceledError))
        throw ApiException(QStringLiteral("Could not load that page from this device."), std::nullopt, false);
    const QString text = decode(body, contentType);
    // A body that is only whitespace counts as empty.
    if (text.trimmed().isEmpty())
        throw ApiException::emptyPage();
    co_return text;
}

} // namespace pagefetch

QString BlockedHosts::hostOf(const QString &url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return {};
    QString host = u.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return host;
}

QStringList BlockedHosts::all()
{
    if (!store)
        return {};
    // A missing key becomes an empty QVariant and so an empty list.
    return store->value(QStringLiteral("blockedHosts")).value_or(QVariant()).toStringList();
}

bool BlockedHosts::contains(const QString &host)
{
    // The stored list is read again on every call.
    return !host.isEmpty() && all().contains(host);
}

void BlockedHosts::add(const QString &host)
{
    if (host.isEmpty() || !store)
        return;
    QStringList hosts = all();
    if (hosts.contains(host))
        return;
    hosts.append(host);
    // The oldest entries go first. At 201 hosts, the first one is dropped.
    if (hosts.size() > maxHosts)
        hosts = hosts.mid(hosts.size() - maxHosts);
    store->setValue(QStringLiteral("blockedHosts"), hosts);
}

namespace sharelinks {

namespace {

// The hosts whose links only pass another link on; set when the program is built.
bool isJustTheRecipe(const QString &host)
{
    const QString domain = QStringLiteral(KW_JTR_DOMAIN);
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

bool isSocialRedirect(const QString &host)
{
    // The list is comma-separated with empty items skipped, and only an exact host match counts.
    static const QStringList hosts = QStringLiteral(KW_SOCIAL_REDIRECT_HOSTS).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return hosts.contains(host);
}

bool isSearchEngine(const QString &host)
{
    const QString engine = QStringLiteral(KW_SEARCH_HOST);
    return host == engine || host == QStringLiteral("www.") + engine;
}

} // namespace

QString unwrapShareUrl(const QString &url)
{
    QString current = url;
    // Each round needs a valid address with a host. A wrapper nested more than three deep is
    // returned partly unwrapped.
    for (int round = 0; round < 3; ++round) {
        const QUrl u(current);
        if (!u.isValid() || u.host().isEmpty())
            break;
        const QString host = u.host().toLower();
        const QUrlQuery q(u);
        // Values are fully decoded, so a percent-encoded inner address comes back usable.
        const auto param = [&q](const char *name) {
            return q.hasQueryItem(QLatin1String(name)) ? q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded)
                                                       : QString();
        };
        QString inner;
        if (isJustTheRecipe(host)) {
            inner = param("url");
            if (inner.isEmpty())
                inner = param("u");
            if (inner.isEmpty())
                inner = param("link");
        } else if (isSocialRedirect(host)) {
            inner = param("u");
        } else if (isSearchEngine(host) && u.path().startsWith(QLatin1String("/url"))) {
            inner = param("q");
            if (inner.isEmpty())
                inner = param("url");
        }
        inner = inner.trimmed();
        // Unwrapping stops when there is no inner link or it is not http(s). The last good address
        // is kept, so an ordinary link comes back unchanged.
        if (!inner.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            && !inner.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            break;
        current = inner;
    }
    return current;
}

std::optional<QString> firstUrlIn(const QString &text)
{
    // \S+ runs to the next whitespace, so punctuation right after a link becomes part of it.
    static const QRegularExpression link(QStringLiteral("https?://\\S+"));
    const auto m = link.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return unwrapShareUrl(m.captured(0));
}

} // namespace sharelinks
