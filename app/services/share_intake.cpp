/*
 * Turns items dropped on the program or passed to it into one page address and opens it. hand
 * appends items to m_pending and calls tryOpen, which waits on the ready callback and the router,
 * trying again every second through m_retry until both are there. Then locationFor sorts all
 * pending items at once and the router opens the single resulting address, so items handed before
 * the program was ready go out together.
 */
#include "share_intake.h"

#include "core/router.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Query values are fully percent-encoded, so paths, newlines and "&" cannot break the address.
QString encoded(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

bool isWebLink(const QString &s)
{
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString localFile(const QString &s)
{
    // A file: address becomes its local path; an absolute path, or a relative one that exists from
    // the working directory, becomes absolute; anything else is empty and is treated as text.
    if (s.startsWith(QLatin1String("file:")))
        return QUrl(s).toLocalFile();
    if (QFileInfo(s).isAbsolute() || QFileInfo::exists(s))
        return QFileInfo(s).absoluteFilePath();
    return {};
}

bool isPicture(const QString &path)
{
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp"),
                                   QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic")};
    // Judged by suffix only, in any case; the file's contents are not read.
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

ShareIntake::ShareIntake(std::function<bool()> ready, Router *router, QObject *parent)
    : QObject(parent), m_ready(std::move(ready)), m_router(router)
{
    // The timer repeats until tryOpen stops it.
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &ShareIntake::tryOpen);
}

QString ShareIntake::locationFor(const QStringList &items)
{
    QStringList pictures, files, links, texts;
    static const QRegularExpression linkIn(QStringLiteral("https?://\\S+"));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        if (isWebLink(item) && !item.contains(QRegularExpression(QStringLiteral("\\s")))) {
            links.append(item);
        } else if (const QString path = localFile(item); !path.isEmpty() && QFileInfo(path).isFile()) {
            (isPicture(path) ? pictures : files).append(path);
        } else {
            texts.append(item);
        }
    }
    // Pictures win over everything else, so a photo dropped with a link opens only /shared-images;
    // among other files only the first is imported.
    if (!pictures.isEmpty()) {
        QStringList query;
        for (const QString &p : pictures)
            query.append(QStringLiteral("image=") + encoded(p));
        return QStringLiteral("/shared-images?") + query.join(QLatin1Char('&'));
    }
    if (!files.isEmpty())
        return QStringLiteral("/import?file=") + encoded(files.first());
    // Exactly one link on its own opens /add.
    if (links.size() == 1 && texts.isEmpty())
        return QStringLiteral("/add?url=") + encoded(links.first());
    // Several links, or links mixed with text, are joined by newlines and imported.
    if (!links.isEmpty())
        return QStringLiteral("/import?text=") + encoded((links + texts).join(QLatin1Char('\n')));
    if (!texts.isEmpty()) {
        const QString text = texts.join(QLatin1Char('\n'));
        // Several links are a list to import; one link in a message is that page; the rest is
        // a recipe written out.
        const auto found = text.count(linkIn);
        if (found > 1)
            return QStringLiteral("/import?text=") + encoded(text);
        if (found == 1)
            return QStringLiteral("/add?url=") + encoded(text);
        return QStringLiteral("/add?text=") + encoded(text);
    }
    // With nothing but blank items, tryOpen opens nothing.
    return {};
}

void ShareIntake::hand(const QStringList &items)
{
    m_pending += items;
    tryOpen();
}

void ShareIntake::tryOpen()
{
    // With nothing to open, retrying stops.
    if (m_pending.isEmpty()) {
        m_retry.stop();
        return;
    }
    // Not ready or no router: the timer is restarted and the items stay pending.
    if (!m_ready || !m_ready() || !m_router) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    const QString location = locationFor(m_pending);
    // Pending items are cleared whether or not they gave an address.
    m_pending.clear();
    if (!location.isEmpty())
        m_router->push(location);
}
