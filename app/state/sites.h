#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/recipe_site.h"

#include <QObject>

// The household's recipe websites and the server's catalogue of known ones, for the import,
// site and search pages. Both load again when invalidated or when the session changes.
class SitesNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
public:
    SitesNotifier(ClientSource *client, QObject *parent = nullptr);

    const LoadState<QList<RecipeSite>> &sites() const { return m_sites; }
    const LoadState<SiteCatalog> &catalog() const { return m_catalog; }
    Q_INVOKABLE void invalidate();
    Q_INVOKABLE void reloadCatalog();

signals:
    void changed();

private:
    void reloadSites();

    ClientSource *m_client;
    Generation m_sitesGeneration;
    Generation m_catalogGeneration;
    LoadState<QList<RecipeSite>> m_sites;
    LoadState<SiteCatalog> m_catalog;
};
