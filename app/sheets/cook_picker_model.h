/*
 * Exposes the household's cooks to QML. load() fills people, and each row is a map of id, name,
 * initial and owner. The loading, loaded, noMembers and error flags follow the last load, and
 * m_generation is handed to startLoad with each load.
 */
#pragma once

#include "screens/page_model.h"
#include "state/load.h"

#include <QVariantList>

// "Who's cooking?": the household's members (and the signed-in user when not among them).
class CookPickerModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool noMembers READ noMembers NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit CookPickerModel(QObject *parent = nullptr);

    QVariantList people() const { return m_people; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool noMembers() const { return m_noMembers; }
    QString error() const { return m_error; }

    Q_INVOKABLE void load();

signals:
    void changed();

private:
    QVariantList m_people;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_noMembers = false;
    QString m_error;
    Generation m_generation;
};
