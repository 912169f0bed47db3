#pragma once

#include "models/recipe.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include "screens/page_model.h"
#include <QSet>

class AppState;

// The picker's rows: every cookbook, ticked when chosen.
class CookbookChoiceModel : public QAbstractListModel
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, SubtitleRole, CheckedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<Collection> &books, const QSet<qint64> &chosen);
    void setChosen(const QSet<qint64> &chosen);

private:
    struct Row
    {
        qint64 id;
        QString label, subtitle;
        bool checked;
    };
    QList<Row> m_rows;
};

// The cookbook picker of one recipe: the chosen cookbooks, creating one, and saving the choice.
class CookbookPickerModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CookbookChoiceModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString recipeTitle READ recipeTitle NOTIFY recipeChanged)
    Q_PROPERTY(double recipeId READ recipeId NOTIFY recipeChanged) // ids travel as numbers in QML
    // "loading", "failed", "empty" or "list".
    Q_PROPERTY(View listView READ listView NOTIFY listChanged)
    Q_PROPERTY(QString listError READ listError NOTIFY listChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // What the list part shows: the first load, its failure, no cookbooks, or the rows.
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit CookbookPickerModel(QObject *parent = nullptr);

    CookbookChoiceModel *rows() { return &m_rows; }
    QString recipeTitle() const { return m_recipe ? m_recipe->title : QString(); }
    qint64 recipeId() const { return m_recipe ? m_recipe->id.value_or(0) : 0; }
    View listView() const;
    QString listError() const;
    // Sorted, so that what is sent does not depend on hashing.
    QList<qint64> chosenIds() const;
    QString newName() const { return m_newName; }
    void setNewName(const QString &name);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // Starts the picker for a recipe the caller holds.
    void setRecipe(const Recipe &recipe);
    // Starts the picker for a recipe by id: the loaded one, else fetched.
    Q_INVOKABLE void openRecipe(qint64 id);
    Q_INVOKABLE void setChosen(qint64 id, bool chosen);
    Q_INVOKABLE void create();
    Q_INVOKABLE void save();

signals:
    void recipeChanged();
    void listChanged();
    void chosenChanged();
    void newNameChanged();
    void busyChanged();
    void errorChanged();
    // Saved: the sheet closes.
    void saved();
    // A create or save has finished (whatever its outcome).
    void finished();

private:
    void connectHolders() override;
    void refreshRows();
    void setBusy(bool busy);
    void setError(const QString &error);

    CookbookChoiceModel m_rows;
    std::optional<Recipe> m_recipe;
    QSet<qint64> m_chosen;
    QString m_newName;
    bool m_busy = false;
    QString m_error;
    quint64 m_generation = 0;
};
