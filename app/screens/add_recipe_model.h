#pragma once

#include "api/api_client.h"
#include "models/recipe.h"
#include "screens/page_model.h"

#include <QMap>
#include <QPointer>
#include <QVariant>
#include <optional>

// "Add recipe": a link, pictures of cookbook pages or a text become an unsaved recipe that the
// page previews; saving opens the new recipe's page.
class AddRecipeModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasRecipe READ hasRecipe NOTIFY changed)
    Q_PROPERTY(QVariant recipe READ recipeValue NOTIFY changed)
    Q_PROPERTY(bool alreadySaved READ alreadySaved NOTIFY changed)
    Q_PROPERTY(QString via READ via NOTIFY changed)
    Q_PROPERTY(QString readText READ readText NOTIFY changed)
    Q_PROPERTY(bool hasReadText READ hasReadText NOTIFY changed)
    Q_PROPERTY(QStringList pages READ pageUrls NOTIFY changed)
    Q_PROPERTY(bool pagesPending READ pagesPending NOTIFY changed)
    Q_PROPERTY(QString pagesLine READ pagesLine NOTIFY changed)
    Q_PROPERTY(QString readButtonText READ readButtonText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString readCardTitle READ readCardTitle NOTIFY changed)
    Q_PROPERTY(QString readCardSubtitle READ readCardSubtitle NOTIFY changed)

public:
    explicit AddRecipeModel(QObject *parent = nullptr);

    QString link() const { return m_link; }
    void setLink(const QString &link);
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    QString errorText() const { return m_error; }
    bool hasRecipe() const { return m_recipe.has_value(); }
    QVariant recipeValue() const { return m_recipe ? QVariant::fromValue(*m_recipe) : QVariant(); }
    bool alreadySaved() const { return m_existingId.has_value(); }
    QString via() const { return m_via; }
    QString readText() const { return m_readText.value_or(QString()); }
    // Pictures or a text were read, even when nothing came of them.
    bool hasReadText() const { return m_readText.has_value(); }
    QStringList pageUrls() const;
    bool pagesPending() const { return m_pagesPending; }
    QString pagesLine() const;
    QString readButtonText() const;
    QString hint() const;
    QString readCardTitle() const;
    QString readCardSubtitle() const;

    Q_INVOKABLE void open(const QVariantMap &params);
    // "Get", Enter in the link field.
    Q_INVOKABLE void fetchLink();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void fromText(const QString &text);
    Q_INVOKABLE void pickPictures();
    Q_INVOKABLE void addPages(const QStringList &paths, bool parseNow);
    Q_INVOKABLE void readPages();
    Q_INVOKABLE void movePage(int from, int to);
    Q_INVOKABLE void removePage(int index);
    // The edited text from the text editor.
    Q_INVOKABLE void reparse(const QString &text);
    Q_INVOKABLE void save();
    Q_INVOKABLE void openExisting();
    Q_INVOKABLE void leave() { m_shown = false; }

signals:
    void changed();
    void linkChanged();

private:
    void reset(const QString &status);
    void finish();
    void fail(const std::exception &e);
    // Busy with that status while the pages are turned into a recipe again.
    void reread(std::shared_ptr<ApiClient> client, const QString &status);
    // Joins the pages' texts and turns them into a recipe; the caller finishes.
    static QCoro::Task<void> parsePages(QPointer<AddRecipeModel> self, std::shared_ptr<ApiClient> client);

    QString m_link;
    bool m_busy = false;
    bool m_shown = true;
    QString m_status;
    QString m_error;
    std::optional<Recipe> m_recipe;
    std::optional<qint64> m_existingId;
    QString m_via;
    std::optional<QString> m_readText;
    QStringList m_pages;
    QMap<QString, QString> m_pageTexts;
    bool m_pagesPending = false;
};
