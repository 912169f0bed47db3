#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/recipe.h"

#include <QObject>
#include <functional>

// The household's cookbooks, and every change to them: the page models call these operations,
// which make the call, reload what it touched and report failures by throwing ApiException.
class CookbookListNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    CookbookListNotifier(ClientSource *client, QObject *parent = nullptr);
    const QList<Collection> &cookbooks() const { return m_state.value; }
    std::optional<Collection> find(qint64 id) const;
    bool loading() const { return m_state.loading; }
    bool failed() const { return m_state.error.has_value(); }
    QString error() const { return m_state.error.value_or(QString()); }
    int count() const { return int(m_state.value.size()); }
    Q_INVOKABLE void reload();
    // Completes when the reload started now has finished.
    QCoro::Task<void> reloadAndWait();

    QCoro::Task<Collection> create(QString name, std::optional<QString> description = std::nullopt);
    QCoro::Task<void> rename(qint64 id, QString name, QString description);
    QCoro::Task<void> remove(qint64 id);
    // The cookbooks one recipe is in.
    QCoro::Task<void> setRecipeCookbooks(qint64 recipeId, QList<qint64> ids);

    // Set by the state container: recipes changed (one, or all when none is given).
    std::function<void(std::optional<qint64>)> recipesChanged;

signals:
    void changed();

private:
    std::shared_ptr<ApiClient> client() const;

    ClientSource *m_client;
    Generation m_generation;
    LoadState<QList<Collection>> m_state;
};
