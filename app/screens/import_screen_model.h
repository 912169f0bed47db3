#pragma once

#include "models/import_job.h"
#include "screens/page_model.h"

#include <QByteArray>
#include <QVariantList>
#include <optional>

// "Import recipes": a file or pasted links become a job on the server, previewed, then run
// batch by batch with live counts until the server says it is done.
class ImportScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString pastedText READ pastedText WRITE setPastedText NOTIFY pastedTextChanged)
    Q_PROPERTY(QString tagText READ tagText WRITE setTagText NOTIFY tagTextChanged)
    Q_PROPERTY(QString previewHeadline READ previewHeadline NOTIFY changed)
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY changed)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QStringList tagChips READ tagChips NOTIFY changed)
    Q_PROPERTY(QVariantList previewItems READ previewItems NOTIFY changed)
    Q_PROPERTY(QString moreLine READ moreLine NOTIFY changed)
    Q_PROPERTY(QString progressHeadline READ progressHeadline NOTIFY changed)
    Q_PROPERTY(bool hasJob READ hasJob NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    Q_PROPERTY(QVariantList failedItems READ failedItems NOTIFY changed)
    Q_PROPERTY(QStringList siteChoices READ siteChoices NOTIFY changed)

public:
    explicit ImportScreenModel(QObject *parent = nullptr);
    ~ImportScreenModel() override;

    QString stage() const { return m_stage; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QString fileName() const { return m_fileName.value_or(QString()); }
    bool hasFile() const { return m_fileBytes.has_value(); }
    QString pastedText() const { return m_pasted; }
    void setPastedText(const QString &text);
    QString tagText() const { return m_tags; }
    void setTagText(const QString &text);

    QString previewHeadline() const;
    bool hasLinks() const { return m_job && m_job->count(QStringLiteral("links")) > 0; }
    QStringList warnings() const { return m_job ? m_job->warnings : QStringList(); }
    QStringList tagChips() const;
    QVariantList previewItems() const;
    QString moreLine() const;
    QString progressHeadline() const;
    bool hasJob() const { return m_job.has_value(); }
    double progress() const;
    QString progressLine() const;
    QVariantList failedItems() const;
    // The household's sites, then the catalogue and another website.
    QStringList siteChoices() const;

    // The tag box split at "," ";" and "|", trimmed, blanks dropped.
    static QStringList tagList(const QString &text);

    // The route's text, file and job.
    Q_INVOKABLE void open(const QVariantMap &params);
    Q_INVOKABLE void chooseFile();
    // A file given by path (the picker's choice, a dropped file or the route's).
    Q_INVOKABLE void loadFile(const QString &path);
    Q_INVOKABLE void removeFile();
    Q_INVOKABLE void preview();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void cancelPreview();
    Q_INVOKABLE void reset();
    // The screen is going: a running import stops after the call in flight.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void chooseSite(int index);

signals:
    void changed();
    void pastedTextChanged();
    void tagTextChanged();

protected:
    void connectHolders() override;

private:
    void setStage(const QString &stage);
    void setJob(const ImportJob &job);

    QString m_stage = QStringLiteral("form");
    bool m_busy = false;
    bool m_stopped = false;
    bool m_shown = true;
    QString m_error;
    QString m_pasted;
    QString m_tags;
    std::optional<QByteArray> m_fileBytes;
    std::optional<QString> m_fileName;
    std::optional<ImportJob> m_job;
    quint64 m_run = 0;
};
