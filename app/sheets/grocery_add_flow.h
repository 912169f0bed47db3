#pragma once

#include "screens/page_model.h"

#include <QVariantList>
#include <qcoro/qcorotask.h>
#include <optional>

struct GroceryAddResult;

// Every way of putting things on the grocery list: the add, the big-amounts question when the
// server finds amounts that look wrong, the add again on "Add anyway", and the message after.
class GroceryAddFlow : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The amounts to confirm: {text, recipes: [{id, title}]}.
    Q_PROPERTY(QVariantList flagged READ flagged NOTIFY flaggedChanged)

public:
    using PageModel::PageModel;

    bool busy() const { return m_busy; }
    QVariantList flagged() const { return m_flagged; }

    Q_INVOKABLE void addRecipe(qint64 recipeId, double factor);
    Q_INVOKABLE void addPlan(const QString &from, const QString &to);
    Q_INVOKABLE void addText(const QString &text);
    // The user's answer to askConfirm(): true for "Add anyway".
    Q_INVOKABLE void answer(bool agree);

    // "3 recipes → added 12 items to your grocery list".
    static QString planMessage(const GroceryAddResult &r);

signals:
    void busyChanged();
    void flaggedChanged();
    // Show the big-amounts confirmation for `flagged`.
    void askConfirm();
    void answered(bool agree);
    // Typed text is on the list (the field can be emptied).
    void textAdded();
    // A text add ended without adding (refused, or failed): the text stays.
    void textKept();

private:
    enum class Kind { Recipe, Plan, Text };
    void run(Kind kind, std::function<QCoro::Task<std::optional<GroceryAddResult>>(bool confirm)> call);
    void setBusy(bool b);

    bool m_busy = false;
    QVariantList m_flagged;
};
