#pragma once

#include "models/admin.h"
#include "screens/page_model.h"

#include <QVariantMap>

// "Server settings": the Kroger cart keys, the language model behind smart clean-up, the
// Instacart key and sign-ups. Stored secrets never come back: the page only learns whether one
// is kept, and its boxes start empty after every load and save.
class AdminSettingsModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY changed)
    Q_PROPERTY(QString krogerLine READ krogerLine NOTIFY changed)

public:
    explicit AdminSettingsModel(QObject *parent = nullptr) : PageModel(parent) {}

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QVariantMap settings() const { return mapFor(m_settings); }
    QString krogerLine() const { return krogerLineFor(m_settings); }

    static QVariantMap mapFor(const ServerSettings &s);
    static QString krogerLineFor(const ServerSettings &s);
    // The boxes as the page holds them, keyed as mapFor's, plus the secret boxes and removals.
    static ServerSettingsDraft draftFrom(const QVariantMap &boxes);

    Q_INVOKABLE void load();
    Q_INVOKABLE void save(const QVariantMap &boxes);
    // "kroger" or "llm"; the server tests what it has stored, not the unsaved boxes.
    Q_INVOKABLE void test(const QString &which);

signals:
    void changed();
    // Every box is to be filled from `settings` again (after a load or a save).
    void applied();
    void testFinished(const QString &title, const QString &message);

protected:
    void connectHolders() override { load(); }

private:
    void apply(const ServerSettings &s);

    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    ServerSettings m_settings;
};
