#pragma once

#include "screens/page_model.h"

#include <QQmlEngine>

// The filters sheet's own copy of the filters: it starts from the query, takes the user's
// changes and touches the query only on "Apply" or "Clear".
class FiltersDraft : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ingredients MEMBER m_ingredients NOTIFY changed)
    Q_PROPERTY(int maxMin MEMBER m_maxMin NOTIFY changed)
    Q_PROPERTY(QString course MEMBER m_course NOTIFY changed)
    Q_PROPERTY(double minRating MEMBER m_minRating NOTIFY changed)
    Q_PROPERTY(double cookbookId MEMBER m_cookbookId NOTIFY changed)
    Q_PROPERTY(bool pantry MEMBER m_pantry NOTIFY changed)

public:
    using PageModel::PageModel;

    // Starts again from the current query.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    QString m_ingredients;
    int m_maxMin = 0;
    QString m_course;
    double m_minRating = 0;
    double m_cookbookId = 0; // an id, as QML numbers are
    bool m_pantry = false;
};
