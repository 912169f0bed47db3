#pragma once

#include "screens/page_model.h"

#include <QVariantList>

// The sale suggestions at the top of the grocery list: asked for once per page, shown while the
// setting is on and there is at least one; "Add" puts a suggestion on the list.
class SalesBannerModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // [{term, line}] of the suggestions shown: the first three, or all when expanded.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)

public:
    using PageModel::PageModel;

    bool shown() const;
    QString heading() const;
    QVariantList rows() const;
    int count() const { return int(m_sales.size()); }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool e);

    Q_INVOKABLE void add(const QString &term);
    Q_INVOKABLE void hide();

signals:
    void changed();

protected:
    void connectHolders() override;

private:
    void fetch();

    struct Sale
    {
        QString term;
        QString line;
    };
    QList<Sale> m_sales;
    qint64 m_newToday = 0;
    bool m_asked = false;
    bool m_expanded = false;
};
