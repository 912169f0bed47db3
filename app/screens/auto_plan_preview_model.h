#pragma once

#include "api/plan_api.h"
#include "models/plan.h"
#include "screens/page_model.h"

#include <QAbstractListModel>
#include <QVariant>

// What the preview page is handed: the dry run's answer and the request made for it.
struct AutoPlanProposal
{
    AutoPlanResult result;
    api::AutoPlanRequest request;
};
Q_DECLARE_METATYPE(AutoPlanProposal)

// One proposed meal of the week under review; only the page's own copy changes.
struct PreviewRow
{
    QString day;
    QString slot;
    PlanPick main;
    std::optional<PlanPick> side;
    bool leftover = false;
    bool skipped = false;
};

// The rows as the page draws them. Changes arrive as dataChanged, so the row cards (and the
// button holding the keyboard) stay.
class AutoPlanRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the preview's model")

public:
    enum Role {
        HeadingRole = Qt::UserRole + 1,
        TitleRole,
        ImageUrlRole,
        MetaRole,
        HasSideRole,
        SideTitleRole,
        SideImageUrlRole,
        SideMetaRole,
        LeftoverRole,
        SkippedRole,
        CanAddSideRole,
        BusyRole,
    };

    explicit AutoPlanRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PreviewRow> &rows() const { return m_rows; }
    void reset(QList<PreviewRow> rows, bool sidesOn);
    void replace(int index, const PreviewRow &row);
    void setBusy(int index);
    int busy() const { return m_busy; }

private:
    QList<PreviewRow> m_rows;
    bool m_sidesOn = true;
    int m_busy = -1;
};

// The suggested week before anything is stored: swap a day's main or side, drop its side or
// leftovers, skip it, then add what is left in one go.
class AutoPlanPreviewModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    // An AutoPlanProposal, as the page's route carries it.
    Q_PROPERTY(QVariant proposal READ proposalValue WRITE setProposalValue NOTIFY changed)
    Q_PROPERTY(AutoPlanRows *rows READ rows CONSTANT)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool replace READ replace WRITE setReplace NOTIFY changed)
    Q_PROPERTY(int mealCount READ mealCount NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)

public:
    explicit AutoPlanPreviewModel(QObject *parent = nullptr);

    QVariant proposalValue() const { return QVariant::fromValue(m_proposal); }
    void setProposalValue(const QVariant &value);
    void setProposal(const AutoPlanProposal &proposal);
    const AutoPlanProposal &proposal() const { return m_proposal; }

    AutoPlanRows *rows() { return &m_rows; }
    const AutoPlanRows *rows() const { return &m_rows; }
    QString summary() const;
    // The answer's own explanation, when it brought no rows.
    QString emptyMessage() const;
    bool replace() const { return m_replace; }
    void setReplace(bool on);
    // One for each main and one for each side, over the rows not skipped.
    int mealCount() const;
    QString addLabel() const;
    bool canAdd() const;
    bool applying() const { return m_applying; }
    int swapping() const { return m_rows.busy(); }

    Q_INVOKABLE void skip(int index);
    Q_INVOKABLE void undo(int index);
    Q_INVOKABLE void dropSide(int index);
    Q_INVOKABLE void dropLeftover(int index);
    // "Another main", or with sideOnly "Another side" and "Add a side".
    Q_INVOKABLE void swap(int index, bool sideOnly);
    Q_INVOKABLE void apply();
    // The page was left: answers still arriving show nothing and navigate nowhere.
    Q_INVOKABLE void close() { m_closed = true; }

    // The planner request of a swap of that row.
    api::AutoPlanRequest swapRequest(int index) const;
    // Writes a swap's answer into its row; the message when nothing fits, else empty.
    QString takeSwap(int index, bool sideOnly, const AutoPlanResult &answer);
    // What "Add" stores, in row order.
    QList<api::AppliedEntry> appliedEntries() const;

signals:
    void changed();

private:
    void setSkipped(int index, bool skipped);
    bool valid(int index) const { return index >= 0 && index < m_rows.rowCount(); }

    AutoPlanProposal m_proposal;
    AutoPlanRows m_rows;
    bool m_replace = false;
    bool m_applying = false;
    bool m_closed = false;
};
