#pragma once

#include "models/hub.h"
#include "screens/page_model.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiClient;

// One shared recipe of the hub: read it, follow or hide its cook, report it, save a copy and
// show how one's own dish turned out.
class HubRecipeModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(bool mine READ mine NOTIFY changed)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY changed)
    Q_PROPERTY(QString followTip READ followTip NOTIFY changed)
    Q_PROPERTY(bool acting READ acting NOTIFY changed)
    // text, route ("" for a plain fact) and name of each chip.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY changed)
    // heading (a section's name) or text ("• …") of each line.
    Q_PROPERTY(QVariantList ingredients READ ingredients NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(bool stepsAtSource READ stepsAtSource NOTIFY changed)
    // url, label and mine of each photo.
    Q_PROPERTY(QVariantList photos READ photos NOTIFY changed)
    Q_PROPERTY(QString photoButtonText READ photoButtonText NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    // How much of the photo has gone, 0 to 1, while uploading.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)

public:
    enum View { Loading, Failed, Loaded };
    Q_ENUM(View)

    explicit HubRecipeModel(QObject *parent = nullptr);

    View view() const;
    QString errorText() const { return m_error; }
    QString title() const;
    QString handle() const { return m_share ? m_share->entry.handle : QString(); }
    bool mine() const { return m_share && m_share->entry.mine; }
    bool subscribed() const { return m_share && m_share->entry.subscribed; }
    QString followTip() const;
    bool acting() const { return m_acting; }
    QVariantList chips() const;
    QString description() const { return m_share ? m_share->description.value_or(QString()) : QString(); }
    // "From {host} — view the original", or "" without a source.
    QString sourceText() const;
    QVariantList ingredients() const;
    QStringList steps() const { return m_share ? QStringList(m_share->steps) : QStringList(); }
    // The note that the directions are only at the source.
    bool stepsAtSource() const { return m_share && m_share->steps.isEmpty() && m_share->stepsAtSource; }
    QVariantList photos() const;
    QString photoButtonText() const;
    bool uploading() const { return m_uploading; }
    double uploadProgress() const { return m_uploadProgress; }
    bool saving() const { return m_saving; }
    QString saveText() const
    {
        return m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save to my library");
    }

    // "serves 4", "serves 2.5".
    static QString servesText(double servings);

    // Shows the share of that id (0 when the address held none).
    Q_INVOKABLE void open(qint64 id);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleSubscribe();
    // Hides the cook and closes the page.
    Q_INVOKABLE void muteAndClose();
    Q_INVOKABLE void report();
    Q_INVOKABLE void save();
    Q_INVOKABLE void openRoute(const QString &route);
    Q_INVOKABLE void openSource();
    // After the photo sheet: picks a photo and posts it (replacing the user's own).
    Q_INVOKABLE void addPhoto();
    Q_INVOKABLE void removePhoto();

    qint64 shareId() const { return m_id; }

signals:
    void changed();
    void uploadProgressChanged();

protected:
    void connectHolders() override;

private:
    // A change on the server, then the page reloads: the failure or `done` as a message.
    void act(std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done, bool closeAfter = false);
    void postPhoto(QByteArray photo);

    qint64 m_id = 0;
    bool m_opened = false;
    std::optional<HubRecipeView> m_share;
    bool m_loading = false;
    QString m_error;
    bool m_acting = false;
    bool m_uploading = false;
    double m_uploadProgress = 0;
    bool m_saving = false;
    quint64 m_generation = 0;
};
