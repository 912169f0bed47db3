#pragma once

#include "api/api_client.h"

#include <QObject>
#include <memory>

// The current API client, as the holders see it: none while nobody is signed in.
class ClientSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::shared_ptr<ApiClient> current() const { return m_client; }
    void set(std::shared_ptr<ApiClient> client)
    {
        m_client = std::move(client);
        emit changed();
    }

signals:
    void changed();

private:
    std::shared_ptr<ApiClient> m_client;
};
