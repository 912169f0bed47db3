/*
 * Declares the model behind a cook's hub page. QML reads the view, handle, count line and follow
 * and hide flags, which all notify through the single changed signal. QML must call open before
 * anything loads. The optional page holds the last loaded answer; until one arrives, mine,
 * subscribed and muted read false.
 */
#pragma once

#include "models/hub.h"
#include "screens/page_model.h"

#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiClient;
class KeyedRows;

// A cook's page on the hub: who they are by handle, what they shared, and following or hiding
// them.
class HubUserModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(bool mine READ mine NOTIFY changed)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString muteTip READ muteTip NOTIFY changed)
    Q_PROPERTY(bool acting READ acting NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *shares READ shares CONSTANT)

public:
    // Loading covers both not yet opened and a request in flight; Failed appears only when no page
    // has loaded since open.
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit HubUserModel(QObject *parent = nullptr);

    View view() const;
    QString errorText() const { return m_error; }
    // The page's handle as the server has it, or the one asked for until then.
    QString handle() const { return m_page ? m_page->handle : m_handle; }
    // "{n} shared · {subscribers} subscriber{s}{ · saved …}{ · cooked …}".
    QString countLine() const;
    bool mine() const { return m_page && m_page->mine; }
    bool subscribed() const { return m_page && m_page->subscribed; }
    bool muted() const { return m_page && m_page->muted; }
    QString muteTip() const;
    bool acting() const { return m_acting; }
    QAbstractItemModel *shares() const;

    Q_INVOKABLE void open(const QString &handle);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleSubscribe();
    Q_INVOKABLE void toggleMute();

signals:
    void changed();

protected:
    void connectHolders() override;

private:
    void act(std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done);

    // The handle passed to open, sent again on each reload.
    QString m_handle;
    bool m_opened = false;
    std::optional<HubUserPage> m_page;
    bool m_loading = false;
    QString m_error;
    bool m_acting = false;
    // Bumped by each reload; answers that carry an older value are dropped.
    quint64 m_generation = 0;
    // Owned by the model as its child; its rows are rebuilt from the page's recipes after each
    // successful load.
    KeyedRows *m_rows;
};
