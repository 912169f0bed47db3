#pragma once

#include "screens/page_model.h"
#include "state/load.h"

#include <QTimer>
#include <QVariantList>

// The recipe picker: a search of the library that waits for typing to pause.
class RecipePickerModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int pauseMs = 300;
    static constexpr int pageSize = 40;

    explicit RecipePickerModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    // Typing waits for a pause; clearing searches at once.
    void setQuery(const QString &q);
    QVariantList results() const { return m_results; }
    bool loading() const { return m_loading; }
    bool searched() const { return m_searched; }
    QString error() const { return m_error; }

    // The first search, for the empty text, as the sheet opens.
    Q_INVOKABLE void start();

signals:
    void queryChanged();
    void changed();

private:
    void search(const QString &text);

    QString m_query;
    QVariantList m_results;
    bool m_loading = false;
    bool m_searched = false;
    QString m_error;
    QTimer m_pause;
    Generation m_generation;
};
