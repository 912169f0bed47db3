#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

// The picture a hub handle gets: the same colour and food symbol for the same handle on
// every device, so cooks are told apart without a photo or a name.
struct HubAvatarLook
{
    QColor color;
    QString symbol;
};

HubAvatarLook hubAvatarFor(const QString &handle);

// The same for QML.
class HubAvatars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HubAvatars(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QColor color(const QString &handle) const { return hubAvatarFor(handle).color; }
    Q_INVOKABLE QString symbol(const QString &handle) const { return hubAvatarFor(handle).symbol; }
};
