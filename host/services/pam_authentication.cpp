/*
 * Checks the signed-in user's password through PAM. The service is the first name in services that
 * has a file in one of the two PAM directories. supported() only tests that PAM will start a
 * conversation for that service and account. authenticate() gets the password from the prompt and
 * runs pam_authenticate on a worker thread, awaiting that thread. It then turns PAM's code into
 * true, false or a thrown error.
 */
#include "pam_authentication.h"

#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <qcoro/qcorosignal.h>
#include <security/pam_appl.h>
#include <unistd.h>

namespace {

struct Conversation
{
    QByteArray user;
    QByteArray password;
};

// Answers PAM's questions: the password for hidden prompts, the account for visible ones.
int converse(int count, const struct pam_message **messages, struct pam_response **responses, void *data)
{
    // A zero, negative or too large count is refused before anything is allocated.
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto *conversation = static_cast<Conversation *>(data);
    // The array is zeroed, so each message left unanswered has a null resp; by PAM's convention
    // the module frees the array and every strdup'd answer.
    auto *answers = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answers[i].resp = strdup(conversation->password.constData());
            break;
        case PAM_PROMPT_ECHO_ON:
            answers[i].resp = strdup(conversation->user.constData());
            break;
        default:
            break; // information and error lines need no answer
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

struct Outcome
{
    int code = PAM_SYSTEM_ERR;
    QString text;
};

// The conversation is taken by value, so the copy wiped at the end is the one on this thread.
// converse reaches it through the pointer in conv, which stays valid until pam_end.
Outcome check(const QString &service, Conversation conversation)
{
    const struct pam_conv conv{converse, &conversation};
    pam_handle_t *handle = nullptr;
    Outcome out;
    out.code = pam_start(service.toUtf8().constData(), conversation.user.constData(), &conv, &handle);
    if (out.code == PAM_SUCCESS)
        out.code = pam_authenticate(handle, PAM_SILENT);
    // The message text is taken before pam_end releases the handle.
    out.text = QString::fromUtf8(pam_strerror(handle, out.code));
    if (handle)
        pam_end(handle, out.code);
    conversation.password.fill('\0');
    return out;
}

} // namespace

QString PamAuthentication::service()
{
    // Each name is looked for in /etc/pam.d/ before /usr/lib/pam.d/. For example, if the first
    // name has neither file but the second is in /usr/lib/pam.d/, the second name is returned.
    for (const QString &name : services)
        for (const char *dir : {"/etc/pam.d/", "/usr/lib/pam.d/"})
            if (QFileInfo::exists(QString::fromLatin1(dir) + name))
                return name;
    return {};
}

QString PamAuthentication::account()
{
    if (const passwd *pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QCoro::Task<bool> PamAuthentication::supported()
{
    const QString name = service();
    if (name.isEmpty() || account().isEmpty())
        co_return false;
    // A service answers when PAM starts a conversation for it.
    pam_handle_t *handle = nullptr;
    // There is no conversation data here: this handle is only started and ended, and no
    // authentication is asked of it.
    const struct pam_conv conv{converse, nullptr};
    const int code = pam_start(name.toUtf8().constData(), account().toUtf8().constData(), &conv, &handle);
    if (handle)
        pam_end(handle, code);
    co_return code == PAM_SUCCESS;
}

QCoro::Task<bool> PamAuthentication::authenticate(QString reason)
{
    if (!m_prompt)
        throw DeviceAuthenticationError(QStringLiteral("No password prompt is available."));
    const QString name = service();
    const QString user = account();
    if (name.isEmpty() || user.isEmpty())
        throw DeviceAuthenticationError(QString());
    // An empty answer from the prompt returns false rather than throwing.
    std::optional<QString> password = co_await m_prompt(reason, user);
    if (!password)
        co_return false;
    // From here the password lives only in byte arrays; the QString copy is zero-filled at once.
    Conversation conversation{user.toLocal8Bit(), password->toUtf8()};
    password->fill(QChar(0));
    password.reset();

    // PAM may wait seconds after a wrong password; the window stays live meanwhile.
    auto outcome = std::make_shared<Outcome>();
    // The lambda keeps its own copy of the conversation for the worker thread. outcome is shared,
    // so the result outlives the lambda.
    std::unique_ptr<QThread> worker(QThread::create([outcome, name, conversation]() mutable {
        *outcome = check(name, std::move(conversation));
    }));
    conversation.password.fill('\0');
    QThread *thread = worker.get();
    thread->start();
    co_await qCoro(thread, &QThread::finished);
    thread->wait(); // finished is sent just before the thread ends
    switch (outcome->code) {
    case PAM_SUCCESS:
        co_return true;
    // These codes are a plain refusal; every other code throws with PAM's text.
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_MAXTRIES:
    case PAM_CRED_INSUFFICIENT:
        co_return false;
    default:
        throw DeviceAuthenticationError(outcome->text);
    }
}
