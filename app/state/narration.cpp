/*
 * Reads a list of texts aloud through a TextToSpeech engine, one utterance at a time, and
 * publishes speaking, label and autoRead through changed(). speakSequence() configures the engine
 * once, takes a new m_generation, stops the engine and then hands the list to speakFrom(). Each
 * utterance's completion callback resumes speakFrom() at the next index or calls finish(). Every
 * callback carries its generation, so once stop() or a newer sequence moves m_generation, the old
 * sequence's callbacks touch nothing. The auto-read choice is read from the preference store at
 * construction and written back by setAutoRead().
 */
#include "narration.h"

#include <QPointer>

NarrationNotifier::NarrationNotifier(std::shared_ptr<TextToSpeech> engine, std::shared_ptr<PreferenceStore> prefs,
                                     QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_prefs(std::move(prefs))
{
    try {
        // Without a store, or with no stored value, nothing is published and auto-read stays off.
        const auto stored = m_prefs ? m_prefs->value(autoReadKey) : std::nullopt;
        if (stored) {
            // The store may hand a flag back as text.
            const bool on = stored->typeId() == QMetaType::Bool ? stored->toBool()
                                                                : stored->toString() == QLatin1String("true");
            NarrationState next = m_state;
            next.autoRead = on;
            publish(std::move(next));
        }
    } catch (...) {
        // An unreadable store leaves auto-read off.
    }
}

NarrationNotifier::~NarrationNotifier()
{
    stopEngine();
}

QString NarrationNotifier::barText() const
{
    return m_state.label.isEmpty() ? QStringLiteral("Reading…") : QStringLiteral("Reading: ") + m_state.label;
}

// Every state change goes through here, so each change emits changed() exactly once.
void NarrationNotifier::publish(NarrationState next)
{
    m_state = std::move(next);
    emit changed();
}

bool NarrationNotifier::configure()
{
    // m_engineReady stays false after a failed setup, so the next sequence tries the whole setup
    // again.
    if (m_engineReady)
        return true;
    if (!m_engine)
        return false;
    try {
        // Completion of each utterance is part of speak() itself; the rest in the engine's order.
        m_engineReady = m_engine->setLanguage(QStringLiteral("en-US")) && m_engine->setRate(0.5)
            && m_engine->setPitch(1.0);
    } catch (...) {
        m_engineReady = false;
    }
    return m_engineReady;
}

void NarrationNotifier::stopEngine()
{
    if (!m_engine)
        return;
    try {
        m_engine->stop();
    } catch (...) {
    }
}

void NarrationNotifier::speakSequence(const QStringList &utterances, const QString &label)
{
    // Without a configured engine the sequence is dropped; the next one tries again.
    if (!configure())
        return;
    // The generation moves before the engine stops, so any completion the old sequence gets from
    // now on finds its generation stale.
    const quint64 generation = ++m_generation;
    stopEngine();
    NarrationState next = m_state;
    next.speaking = true;
    next.label = label;
    publish(std::move(next));
    speakFrom(generation, utterances, 0);
}

void NarrationNotifier::speakFrom(quint64 generation, QStringList utterances, qsizetype next)
{
    // Blank entries are skipped. With ["Mix", " ", "Bake"], the callback after "Mix" resumes at
    // index 1, skips it and speaks "Bake". The callback after "Bake" resumes at index 3, which
    // ends the loop and calls finish().
    for (; next < utterances.size(); ++next) {
        // A newer sequence or stop() took over: it owns the state now.
        if (m_generation != generation)
            return;
        const QString text = utterances.at(next).trimmed();
        if (text.isEmpty())
            continue;
        QPointer<NarrationNotifier> self(this);
        // The list and the index are captured so the callback can resume after this call has
        // returned. The QPointer drops the callback if the notifier is gone.
        auto done = [self, generation, utterances, next](bool spoken) {
            if (!self)
                return;
            if (spoken)
                self->speakFrom(generation, utterances, next + 1);
            else
                self->finish(generation);
        };
        try {
            m_engine->speak(text, std::move(done));
        } catch (...) {
            finish(generation);
        }
        // Only one utterance is handed over per call; its callback drives the rest.
        return;
    }
    // Reached when the list is empty or every remaining entry is blank.
    finish(generation);
}

void NarrationNotifier::finish(quint64 generation)
{
    if (m_generation != generation)
        return;
    NarrationState next = m_state;
    next.speaking = false;
    next.label.clear();
    publish(std::move(next));
}

void NarrationNotifier::stop()
{
    // Raising the generation makes every pending callback of the current sequence a no-op before
    // the engine is told to stop.
    ++m_generation;
    NarrationState next = m_state;
    next.speaking = false;
    next.label.clear();
    publish(std::move(next));
    stopEngine();
}

void NarrationNotifier::setAutoRead(bool on)
{
    NarrationState next = m_state;
    next.autoRead = on;
    publish(std::move(next));
    // stop() publishes a second time, clearing speaking and label.
    if (!on)
        stop();
    try {
        if (m_prefs)
            m_prefs->setValue(autoReadKey, on);
    } catch (...) {
        // Kept in memory for this run.
    }
}
