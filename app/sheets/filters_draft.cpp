/*
 * Copies the library query's filters into the draft and writes them back only on apply. clear
 * empties the query's filters, then reloads the draft from the query.
 */
#include "filters_draft.h"

#include "app.h"

void FiltersDraft::reset()
{
    if (!m_app)
        return;
    const LibraryQuery &q = m_app->libraryQuery()->state();
    m_ingredients = q.ingredients;
    m_maxMin = q.maxMin;
    m_course = q.course.value_or(QString());
    m_minRating = q.minRating;
    // No cookbook is held as 0, and apply passes that 0 back to applyFilters.
    m_cookbookId = double(q.collectionId.value_or(0));
    m_pantry = q.pantry;
    emit changed();
}

void FiltersDraft::apply()
{
    if (m_app)
        m_app->libraryQuery()->applyFilters(m_ingredients, m_maxMin, m_pantry, qint64(m_cookbookId), m_minRating, m_course);
}

void FiltersDraft::clear()
{
    if (!m_app)
        return;
    m_app->libraryQuery()->clearFilters();
    reset();
}
