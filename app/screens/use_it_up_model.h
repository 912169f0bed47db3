#pragma once

#include "screens/page_model.h"

#include <QVariantList>

// "Use it up": the household's recipes that the pantry nearly covers, for one course and at most
// so many missing things; every change of a choice reloads.
class UseItUpModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString course READ course WRITE setCourse NOTIFY choiceChanged)
    Q_PROPERTY(int maxMissing READ maxMissing WRITE setMaxMissing NOTIFY choiceChanged)
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // [{id, title, image, coverage, missing: [..]}] in the order received.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)

public:
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    using PageModel::PageModel;

    QString course() const { return m_course; }
    void setCourse(const QString &course);
    int maxMissing() const { return m_maxMissing; }
    void setMaxMissing(int n);
    View view() const { return m_view; }
    QString error() const { return m_error; }
    QVariantList items() const { return m_items; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void announcePlanned(const QString &day, const QString &slot);

signals:
    void choiceChanged();
    void changed();

protected:
    void connectHolders() override { reload(); }

private:
    QString m_course = QStringLiteral("main");
    int m_maxMissing = 2;
    View m_view = Loading;
    QString m_error;
    QVariantList m_items;
    quint64 m_generation = 0;
};
