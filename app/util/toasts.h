#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

// One-line messages at the bottom of the window; at most one is visible, the newest.
class ToastController : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
    Q_PROPERTY(bool persistent READ persistent NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    static constexpr int shortMs = 4000;
    static constexpr int withActionMs = 7000;

    explicit ToastController(QObject *parent = nullptr);

    void show(const QString &message, std::optional<QString> actionLabel = std::nullopt,
              std::function<void()> onAction = {});
    Q_INVOKABLE void showMessage(const QString &message) { show(message); }
    // A message that stands for work under way: up to `ms`, or until clearShown takes it away.
    // Its serial, for that.
    int showFor(const QString &message, int ms);
    Q_INVOKABLE void clear();
    // Clears the message only if it is still the one shown under that serial.
    void clearShown(int serial);
    Q_INVOKABLE void triggerAction();

    bool visible() const { return m_visible; }
    QString message() const { return m_message; }
    QString actionLabel() const { return m_actionLabel.value_or(QString()); }
    bool hasAction() const { return m_actionLabel && static_cast<bool>(m_onAction); }
    bool persistent() const { return hasAction(); }
    int serial() const { return m_serial; }
    int durationMs() const { return m_timer.interval(); }

signals:
    void changed();

private:
    bool m_visible = false;
    QString m_message;
    std::optional<QString> m_actionLabel;
    std::function<void()> m_onAction;
    int m_serial = 0;
    QTimer m_timer;
};
