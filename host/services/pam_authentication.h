#pragma once

#include "core/platform.h"

// Confirms the user by their own account password, checked by PAM. The password is asked for
// in the program's own prompt, checked off the window's thread and never kept.
class PamAuthentication : public DeviceAuthentication
{
public:
    // The program's own service first; "login" where the setup could not install it.
    static inline const QStringList services{QStringLiteral("kettlewise"), QStringLiteral("login")};

    QCoro::Task<bool> supported() override;
    QCoro::Task<bool> authenticate(QString reason) override;
    void setPasswordPrompt(PasswordPrompt prompt) override { m_prompt = std::move(prompt); }

    // The first service of `services` that PAM has a configuration for, or "".
    static QString service();
    static QString account();

private:
    PasswordPrompt m_prompt;
};
