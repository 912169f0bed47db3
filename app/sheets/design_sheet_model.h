#pragma once

#include "screens/page_model.h"

#include <QQmlEngine>
#include <QVariantList>

// The design sheet: the device's choice among "auto" and the five designs, and for
// administrators the household-wide designs of the public pages and the apps.
class DesignSheetModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    // Each option: value, title, subtitle, swatches (three colours), chosen.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(QStringList websiteNames READ websiteNames CONSTANT)
    Q_PROPERTY(int websiteIndex READ websiteIndex NOTIFY changed)
    Q_PROPERTY(QStringList appNames READ appNames CONSTANT)
    Q_PROPERTY(int appIndex READ appIndex NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit DesignSheetModel(QObject *parent = nullptr);

    QVariantList options() const;
    bool isAdmin() const;
    // The five design names; the apps' list starts with "Same as website".
    QStringList websiteNames() const;
    QStringList appNames() const;
    // -1 while the server has named none.
    int websiteIndex() const;
    int appIndex() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void choose(const QString &value);
    Q_INVOKABLE void setWebsite(int index);
    Q_INVOKABLE void setApps(int index);

signals:
    void changed();
    void busyChanged();

protected:
    void connectHolders() override;

private:
    void adminSet(std::optional<QString> app, std::optional<QString> site, QString done);
    bool m_busy = false;
};
