#pragma once

#include "models/fix_queue.h"
#include "screens/page_model.h"

#include <QAbstractItemModel>
#include <QList>
#include <QVariantList>

class KeyedRows;

// "Smart fix in bulk": recipes that look messy, ticked and sent to the model in batches, and the
// proposals that wait for review.
class FixQueueModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    // "needs" or "proposals"
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString needsLabel READ needsLabel NOTIFY changed)
    Q_PROPERTY(QString proposalsLabel READ proposalsLabel NOTIFY changed)
    // What the side the switch shows holds.
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString progress READ progress NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool showBar READ showBar NOTIFY changed)
    Q_PROPERTY(QString allNoneText READ allNoneText NOTIFY changed)
    Q_PROPERTY(QString tidyText READ tidyText NOTIFY changed)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY changed)
    // The lists change row by row, so a tick keeps the list's place and the keyboard's.
    Q_PROPERTY(QAbstractItemModel *candidateList READ candidateList CONSTANT)
    Q_PROPERTY(QAbstractItemModel *proposalList READ proposalList CONSTANT)

public:
    explicit FixQueueModel(QObject *parent = nullptr);

    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    QString needsLabel() const;
    QString proposalsLabel() const;
    View view() const;
    bool loading() const { return m_loading; }
    QString loadError() const { return m_error; }
    QString progress() const { return m_progress; }
    bool running() const { return m_running; }
    bool showBar() const;
    QString allNoneText() const;
    QString tidyText() const;
    int chosenCount() const { return int(m_chosen.size()); }
    QAbstractItemModel *candidateList() const;
    QAbstractItemModel *proposalList() const;

    const QList<FixCandidate> &candidates() const { return m_candidates; }
    const QList<FixQueueItem> &proposals() const { return m_proposals; }
    // The ticked recipe ids, in the order they were ticked.
    const QList<qint64> &chosen() const { return m_chosen; }

    // "3 proposals ready, 1 failed."
    static QString doneMessage(qint64 ready, qint64 failed);

    // "Rescan": both lists again, with the spinner.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggle(qint64 recipeId);
    Q_INVOKABLE void allNone();
    // Sends the ticked recipes to the model, a batch at a time.
    Q_INVOKABLE void run();
    Q_INVOKABLE void discard(qint64 itemId);
    Q_INVOKABLE void openRecipe(qint64 recipeId);
    // Opens the review of a proposal; both lists reload when it closes.
    Q_INVOKABLE void openProposal(qint64 itemId);
    // The page is going: answers still on their way are dropped and no further batch goes.
    Q_INVOKABLE void leave();

signals:
    void changed();
    void tabChanged();

protected:
    void connectHolders() override;

private:
    void load(bool quiet);
    void refreshRows();
    QList<qint64> open() const; // candidates that are not queued
    void reviewMaybeClosed();

    QString m_tab = QStringLiteral("needs");
    bool m_loading = false;
    bool m_quiet = false; // a reload that keeps the lists on show
    bool m_loaded = false;
    QString m_error;
    QString m_progress;
    bool m_running = false;
    bool m_left = false;
    QList<FixCandidate> m_candidates;
    QList<FixQueueItem> m_proposals;
    QList<qint64> m_chosen;
    quint64 m_generation = 0;
    int m_reviewDepth = -1; // the router's page count while this page was on top, during a review
    KeyedRows *m_candidateList;
    KeyedRows *m_proposalList;
};
