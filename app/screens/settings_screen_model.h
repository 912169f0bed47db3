#pragma once

#include "screens/page_model.h"

#include <QJsonObject>
#include <QVariantList>

// "Settings": the lines its rows show, read from the session, the app lock, the update check
// and the design, and the course sort it starts.
class SettingsScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY changed)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(QString lockLine READ lockLine NOTIFY changed)
    Q_PROPERTY(QString designLine READ designLine NOTIFY changed)
    Q_PROPERTY(QString updateLine READ updateLine NOTIFY changed)
    Q_PROPERTY(bool updateRunning READ updateRunning NOTIFY changed)
    Q_PROPERTY(bool offerDownload READ offerDownload NOTIFY changed)
    Q_PROPERTY(QString aboutLine READ aboutLine CONSTANT)
    Q_PROPERTY(bool sorting READ sorting NOTIFY changed)

public:
    explicit SettingsScreenModel(QObject *parent = nullptr) : PageModel(parent) {}

    QString accountTitle() const;
    QString accountLine() const;
    bool isAdmin() const;
    QString lockLine() const;
    QString designLine() const;
    QString updateLine() const;
    bool updateRunning() const;
    bool offerDownload() const;
    QString aboutLine() const;
    bool sorting() const { return m_sorting; }

    // The texts, from their inputs.
    static QString accountTitleFor(const QString &name, const QString &email);
    static QString lockLineFor(bool available, bool enabled);
    static QString designLineFor(const QString &name, const QString &choice);
    static QString updateLineFor(int phase, const QString &versionName, const QString &error);
    static QString aboutLineFor(const QString &version, const QString &build);
    // The result dialog's title and one line per course, in the fixed order.
    static QString sortedTitle(const QJsonObject &answer);
    static QStringList sortedLines(const QJsonObject &answer);

    Q_INVOKABLE void sortCourses();
    Q_INVOKABLE void signOut();
    // The designs are asked of the server again before their sheet opens.
    Q_INVOKABLE void refreshDesigns();

signals:
    void changed();
    void sorted(const QString &title, const QStringList &lines);

protected:
    void connectHolders() override;

private:
    bool m_sorting = false;
};
