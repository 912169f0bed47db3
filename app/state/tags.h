#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/recipe.h"

#include <QObject>

// The household's tags with their recipe counts, for the chip row.
class TagListNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
public:
    TagListNotifier(ClientSource *client, QObject *parent = nullptr);
    const QList<TagCount> &tags() const { return m_state.value; }
    bool failed() const { return m_state.error.has_value(); }
    Q_INVOKABLE void reload();
signals:
    void changed();

private:
    ClientSource *m_client;
    Generation m_generation;
    LoadState<QList<TagCount>> m_state;
};
