#pragma once

#include "models/grocery.h"
#include "screens/page_model.h"

#include <QVariantList>

// The aisle-order sheet: the household's sections in walking order, moved by drag or keyboard,
// then saved (or reset to the server's order); the grocery list reloads to follow.
class AislesModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    // [{key, label}] in the order shown.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    using PageModel::PageModel;

    QVariantList sections() const;
    bool loading() const { return m_loading; }

    // Fetches the order; ready() when the sheet can show it (a failure is a message instead).
    Q_INVOKABLE void load();
    // Moves one section to another place, the others keeping their order.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();

    QStringList keys() const;

signals:
    void sectionsChanged();
    void loadingChanged();
    void ready();

private:
    void send(std::optional<QStringList> order);

    Sections m_sections;
    bool m_loading = false;
};
