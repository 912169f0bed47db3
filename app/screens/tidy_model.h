#pragma once

#include "models/fix_queue.h"
#include "screens/page_model.h"

#include <QStringList>
#include <QVariantList>
#include <optional>

// "Smart fix": one proposed clean-up, the recipe as it is against the proposal, applied or not.
// It reviews a queued proposal, or asks for a proposal for one recipe on the spot.
class TidyModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // A missing model key: no retry, and where an admin adds it.
    Q_PROPERTY(bool notConfigured READ notConfigured NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QStringList changeLines READ changeLines NOTIFY changed)
    // "after" (the proposal) or "before" (the recipe as it is)
    Q_PROPERTY(QString side READ side WRITE setSide NOTIFY sideChanged)
    // [{heading, text}] and ["1. …"] of the recipe the side shows.
    Q_PROPERTY(QVariantList ingredientLines READ ingredientLines NOTIFY sideChanged)
    Q_PROPERTY(QStringList stepLines READ stepLines NOTIFY sideChanged)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit TidyModel(QObject *parent = nullptr);

    enum View { Working, Failed, Proposal };
    Q_ENUM(View)

    View view() const;
    QString errorText() const { return m_error; }
    bool notConfigured() const { return m_notConfigured; }
    QString summaryText() const;
    QStringList changeLines() const;
    QString side() const { return m_side; }
    void setSide(const QString &side);
    QVariantList ingredientLines() const;
    QStringList stepLines() const;
    bool applying() const { return m_applying; }
    bool busy() const { return m_applying || m_keeping; }

    const std::optional<TidyProposal> &proposal() const { return m_proposal; }

    // The page's route and its id: a queue item's for "/fixqueue/:id", else the recipe's.
    Q_INVOKABLE void open(const QString &routeName, const QVariant &id);
    // "Try again"
    Q_INVOKABLE void retry();
    // "Apply the fix"
    Q_INVOKABLE void apply();
    // "Keep as is": a queued proposal is discarded; the page closes.
    Q_INVOKABLE void keep();
    // The page is going: answers still on their way are dropped.
    Q_INVOKABLE void leave();

signals:
    void changed();
    void sideChanged();

private:
    void run();
    void close();

    bool m_queued = false;
    qint64 m_id = 0; // 0: a queue item id that did not read
    bool m_working = false;
    QString m_error;
    bool m_notConfigured = false;
    std::optional<TidyProposal> m_proposal;
    Recipe m_before;
    QString m_side = QStringLiteral("after");
    bool m_applying = false;
    bool m_keeping = false;
    bool m_left = false;
    quint64 m_generation = 0;
};
