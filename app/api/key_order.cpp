/*
 * Recovers the text order of keys in selected objects, which QJsonObject does not keep because it
 * sorts its keys, and records that order beside them. keep first checks the raw text for either
 * key name. A Scanner then walks the raw bytes once and finds each object stored under
 * "categories" or "aisles" that can be reached from the top through objects alone. For each one it
 * lists the keys in text order together with the path to it. inject then writes each list into the
 * parsed answer as an array under the key plus kOrderSuffix.
 */
#include "key_order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QStringList>

namespace keyorder {

namespace {

// These are the only two key names whose order is kept.
bool isOrdered(const QString &key)
{
    return key == QLatin1String("categories") || key == QLatin1String("aisles");
}

// Walks an answer that QJsonDocument already accepted, so it only needs to find its way.
class Scanner
{
public:
    // Reads the bytes in place through two pointers, so raw must outlive the scanner.
    explicit Scanner(const QByteArray &raw) : m_p(raw.constData()), m_end(raw.constData() + raw.size()) {}

    // Each entry pairs a path from the top, such as ["categories"], with that object's keys in
    // text order.
    QList<QPair<QStringList, QStringList>> found;

    // Dispatches on the first byte after any spaces. Numbers, true, false and null are skipped up
    // to the next comma, closing brace or closing bracket.
    void value(const QStringList &path, QStringList *keysOut)
    {
        ws();
        if (m_p >= m_end)
            return;
        if (*m_p == '{')
            object(path, keysOut);
        else if (*m_p == '[')
            array();
        else if (*m_p == '"')
            skipString();
        else
            while (m_p < m_end && *m_p != ',' && *m_p != '}' && *m_p != ']')
                ++m_p;
    }

private:
    const char *m_p;
    const char *m_end;

    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void skipString()
    {
        // Steps over the opening quote. An escape skips two bytes, so an escaped quote never ends
        // the string. Then it steps over the closing quote.
        ++m_p;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\')
                ++m_p;
            ++m_p;
        }
        ++m_p;
    }

    QString string()
    {
        const char *start = m_p;
        skipString();
        // Wraps the raw token in brackets so that QJsonDocument decodes escapes such as \n, and
        // takes the single string back out.
        const QByteArray token = QByteArray("[") + QByteArray(start, int(m_p - start)) + "]";
        return QJsonDocument::fromJson(token).array().at(0).toString();
    }

    // `path` is null inside arrays: nothing there is recorded.
    void object(const QStringList &path, QStringList *keysOut)
    {
        ++m_p;
        for (;;) {
            ws();
            if (m_p >= m_end)
                return;
            if (*m_p == '}') {
                ++m_p;
                return;
            }
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            const QString key = string();
            if (keysOut)
                keysOut->append(key);
            ws();
            // Assumes the colon comes next, which holds for text that QJsonDocument already
            // accepted.
            ++m_p; // ':'
            ws();
            // Objects are followed only along an unbroken chain of object keys from the top.
            // m_topLevel lets the outermost object count while the path is still empty.
            const bool inTree = !path.isEmpty() || m_topLevel;
            // The object under an ordered key has its keys collected. Its own children are not
            // searched, because it is walked with an empty path while m_topLevel is false.
            if (inTree && m_p < m_end && *m_p == '{' && isOrdered(key)) {
                QStringList keys;
                QStringList childPath = path;
                childPath.append(key);
                const bool top = m_topLevel;
                m_topLevel = false;
                object({}, &keys);
                m_topLevel = top;
                found.append({childPath, keys});
            } else if (inTree && m_p < m_end && *m_p == '{') {
                QStringList childPath = path;
                childPath.append(key);
                const bool top = m_topLevel;
                m_topLevel = false;
                object(childPath, nullptr);
                m_topLevel = top;
            } else {
                const bool top = m_topLevel;
                m_topLevel = false;
                // Arrays and plain values are walked with an empty path, so nothing inside them is
                // recorded.
                value({}, nullptr);
                m_topLevel = top;
            }
        }
    }

    void array()
    {
        ++m_p;
        const bool top = m_topLevel;
        // Cleared while inside the array, so objects within it do not count as part of the chain
        // from the top.
        m_topLevel = false;
        for (;;) {
            ws();
            if (m_p >= m_end)
                break;
            if (*m_p == ']') {
                ++m_p;
                break;
            }
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            value({}, nullptr);
        }
        m_topLevel = top;
    }

public:
    bool m_topLevel = true;
};

// Recurses down the path and rebuilds each level, because value() returns a copy. At the last key
// it adds key plus kOrderSuffix beside that key.
QJsonObject inject(QJsonObject o, const QStringList &path, int at, const QStringList &keys)
{
    const QString key = path.at(at);
    if (at == path.size() - 1) {
        o.insert(key + QLatin1String(kOrderSuffix), QJsonArray::fromStringList(keys));
        return o;
    }
    o.insert(key, inject(o.value(key).toObject(), path, at + 1, keys));
    return o;
}

} // namespace

QJsonObject keep(const QByteArray &raw, QJsonObject answer)
{
    // Cheap test first: most answers have nothing to keep.
    if (!raw.contains("\"categories\"") && !raw.contains("\"aisles\""))
        return answer;
    Scanner s(raw);
    s.value({}, nullptr);
    // Each found path is injected in turn into the updated answer.
    for (const auto &[path, keys] : s.found)
        answer = inject(answer, path, 0, keys);
    return answer;
}

} // namespace keyorder
