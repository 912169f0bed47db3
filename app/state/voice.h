#pragma once

#include <QtQml/qqmlregistration.h>
#include "core/platform.h"

#include <QObject>
#include <memory>

// The cook screen's voice holder. It owns the speech recogniser, but the desktop program has no
// spoken commands: its two flags stay false and setEnabled changes nothing.
class VoiceNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the cook screen")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool listening READ listening CONSTANT)
public:
    explicit VoiceNotifier(std::shared_ptr<SpeechRecognition> recognizer, QObject *parent = nullptr);
    ~VoiceNotifier() override;

    bool enabled() const { return false; }
    bool listening() const { return false; }
    Q_INVOKABLE void setEnabled(bool) {}

private:
    std::shared_ptr<SpeechRecognition> m_recognizer;
};
