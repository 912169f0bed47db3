#pragma once

#include "screens/page_model.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The barcode scan page: each code the camera (or a picture, or the keyboard) reports is looked
// up at Open Food Facts, shown for confirmation, and the confirmed name goes into the pantry.
// One code at a time: the scanner stops while a code is being handled.
class BarcodeScanModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The names added during this visit, in order.
    Q_PROPERTY(QStringList added READ added NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    using AddFunction = std::function<QCoro::Task<void>(QString)>;

    // Shorter reports are stray reads, not product codes.
    static constexpr int minCodeLength = 8;
    // The camera reports the same code many times a second while it stays in view.
    static constexpr qint64 repeatSeconds = 5;

    explicit BarcodeScanModel(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QStringList added() const { return m_added; }
    QString summary() const;
    QString doneLabel() const;
    std::optional<QString> lastCode() const { return m_lastCode; }
    QDateTime lastAt() const { return m_lastAt; }

    // One detection report of the scanner: the codes it saw, best first.
    Q_INVOKABLE void handleCodes(const QStringList &codes);
    // The page's answer to confirmRequested: the name to add, or "" to skip this code.
    Q_INVOKABLE void confirmed(const QString &text);
    // The page has gone: work in flight finishes without coming back to it.
    Q_INVOKABLE void closed();

    // The code in a picture file (a path or a file: URL), or "".
    Q_INVOKABLE QString decodeFile(const QString &pathOrUrl) const;
    // Asks for a picture and hands the code in it to handleCodes; a picture without one says so.
    Q_INVOKABLE void pickPicture();
    // Why a typed code cannot be right, or "".
    Q_INVOKABLE QString typedProblem(const QString &typed) const;
    // A typed code as looked up: without spaces and dashes.
    Q_INVOKABLE QString cleanTyped(const QString &typed) const;

    // Tests replace the clock, the pantry add and the network; by default the system clock, the
    // pantry holder of the state container and a network shared by every visit.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setAddFunction(AddFunction add) { m_add = std::move(add); }
    void setNetwork(QNetworkAccessManager *network);

signals:
    void changed();
    void scannerStop();
    void scannerStart();
    // The look-up is done: the page asks whether to add `name` (empty when nothing was found).
    void confirmRequested(const QString &code, const QString &name, bool found);

private:
    static QCoro::Task<void> lookUp(QPointer<BarcodeScanModel> self, QString code);
    static QCoro::Task<void> add(QPointer<BarcodeScanModel> self, QString text);
    QNetworkAccessManager *network();
    void setBusy(bool on);
    void finish();
    void toast(const QString &text);

    Clock m_clock;
    AddFunction m_add;
    QPointer<QNetworkAccessManager> m_network;
    QStringList m_added;
    std::optional<QString> m_lastCode;
    QDateTime m_lastAt;
    bool m_busy = false;
    bool m_awaitingAnswer = false;
    bool m_closed = false;
};
