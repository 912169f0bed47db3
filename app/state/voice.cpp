/*
 * The destructor stops the recogniser, if one was given.
 */
#include "voice.h"

VoiceNotifier::VoiceNotifier(std::shared_ptr<SpeechRecognition> recognizer, QObject *parent)
    : QObject(parent), m_recognizer(std::move(recognizer))
{
}

VoiceNotifier::~VoiceNotifier()
{
    if (m_recognizer)
        m_recognizer->stop();
}
