#pragma once

#include <QtQml/qqmlregistration.h>
#include "core/platform.h"

#include <QObject>
#include <QStringList>
#include <memory>

struct NarrationState
{
    bool speaking = false; // a sequence is being read
    QString label;         // what is being read: a recipe title, "Ingredients", "Step 3", …
    bool autoRead = false; // the cook screen reads each page when it is reached
};

// The program's one narration queue: reads a sequence of texts aloud, one after another. A new
// sequence replaces the one being read (it ends at its next utterance); sequences never queue.
class NarrationNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(bool speaking READ speaking NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString barText READ barText NOTIFY changed)
    Q_PROPERTY(bool autoRead READ autoRead WRITE setAutoRead NOTIFY changed)
public:
    static inline const QString autoReadKey = QStringLiteral("narration_auto_read");

    // Reads the stored auto-read choice; the engine is configured before the first sequence.
    NarrationNotifier(std::shared_ptr<TextToSpeech> engine, std::shared_ptr<PreferenceStore> prefs,
                      QObject *parent = nullptr);
    ~NarrationNotifier() override;

    const NarrationState &state() const { return m_state; }
    bool speaking() const { return m_state.speaking; }
    QString label() const { return m_state.label; }
    bool autoRead() const { return m_state.autoRead; }
    // The bar's line: "Reading: <label>", or "Reading…" without a label.
    QString barText() const;

    Q_INVOKABLE void speakSequence(const QStringList &utterances, const QString &label);
    Q_INVOKABLE void stop();
    // Stored for the next start; turning it off also stops reading.
    Q_INVOKABLE void setAutoRead(bool on);

signals:
    void changed();

private:
    bool configure();
    void speakFrom(quint64 generation, QStringList utterances, qsizetype next);
    void finish(quint64 generation);
    void stopEngine();
    void publish(NarrationState next);

    std::shared_ptr<TextToSpeech> m_engine;
    std::shared_ptr<PreferenceStore> m_prefs;
    NarrationState m_state;
    bool m_engineReady = false;
    quint64 m_generation = 0; // the sequence allowed to speak
};
