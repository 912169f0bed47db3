#pragma once

#include "models/grocery.h"
#include "models/recipe.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class AppState;
class QNetworkAccessManager;
class QTemporaryDir;

// A document printed, shared or saved as a PDF: a recipe for the recipe page, the grocery list for
// the list's page. The document is built first (a recipe waits for its photo at most its limit),
// then goes to the system's print dialog or share sheet; where the system has none, the page's own
// dialogs take it (printDialogWanted, saveDialogWanted) and call back here. Every failure arrives
// as message("Could not prepare the PDF: …").
class PdfPrinting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // From the start until the document is with the system or with one of the page's dialogs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Building the document (the photo may take up to its limit).
    Q_PROPERTY(bool preparing READ preparing NOTIFY busyChanged)
    // For the own print dialog: the printers there are, and the one offered first (-1: none).
    Q_PROPERTY(QStringList printers READ printers NOTIFY printersChanged)
    Q_PROPERTY(int defaultPrinter READ defaultPrinter NOTIFY printersChanged)
    // The document waiting for a dialog's answer, by its file name; empty when there is none.
    Q_PROPERTY(QString fileName READ fileName NOTIFY pendingChanged)

public:
    explicit PdfPrinting(QObject *parent = nullptr);
    ~PdfPrinting() override;

    AppState *appState() const { return m_app; }
    void setAppState(AppState *app);
    bool busy() const { return m_stage != Stage::Idle; }
    bool preparing() const { return m_stage == Stage::Preparing; }
    QStringList printers() const { return m_printers; }
    int defaultPrinter() const { return m_defaultPrinter; }
    QString fileName() const { return m_pdf.isEmpty() ? QString() : m_fileName; }

    // Builds the recipe's document at that scale and prints it, or with share hands it on as a
    // file named from the title. Ignored while another one is under way.
    void printRecipe(const Recipe &recipe, double factor, bool share = false);
    // The same for QML, with the recipe as the recipe page's model gives it. (Not named "print":
    // the QML linter of Qt 6.4 cannot find a method of that name on an imported type.)
    Q_INVOKABLE void startPrint(const QVariant &recipe, double factor);
    Q_INVOKABLE void startShare(const QVariant &recipe, double factor);
    // The household's grocery list as it is now: printed, or saved through the save dialog.
    Q_INVOKABLE void startPrintGrocery();
    Q_INVOKABLE void startSaveGrocery();
    void printGrocery(const GroceryList &list, bool save = false);

    // The own print dialog's Print: the waiting document on that printer, that many copies.
    Q_INVOKABLE void printOn(int printerIndex, int copies);
    // The own print dialog without a printer: the document is saved instead.
    Q_INVOKABLE void offerSave();

    // The save dialog: where it starts (the downloads folder and the file name), what a typed
    // text points at ("~" is the home folder, a bare name goes to the downloads folder), whether
    // something is there already and the question to ask then.
    Q_INVOKABLE QString suggestedSavePath() const;
    Q_INVOKABLE QString resolveSavePath(const QString &typed) const;
    Q_INVOKABLE bool fileExists(const QString &typed) const;
    Q_INVOKABLE QString replaceQuestion(const QString &typed) const;
    // Writes the waiting document there, replacing what is there: "" once saved, else what went
    // wrong, for the dialog to show.
    Q_INVOKABLE QString save(const QString &typed);
    // A dialog was cancelled: the waiting document is let go.
    Q_INVOKABLE void discard();

    // How long the document waits for the photo (tests shorten it).
    void setPhotoLimit(std::chrono::milliseconds limit) { m_photoLimit = limit; }

    // "Could not prepare the PDF: " and the reason.
    static QString failureText(const QString &reason);

signals:
    void appStateChanged();
    void busyChanged();
    void printersChanged();
    void pendingChanged();
    void message(const QString &text);
    void printDialogWanted();
    void saveDialogWanted();

private:
    enum class Stage { Idle, Preparing, Handing };
    enum class Hand { Print, Share, Save };
    using Build = std::function<QCoro::Task<QByteArray>()>;
    void setStage(Stage stage);
    void start(const QVariant &recipe, double factor, bool share);
    void begin(Build build, const QString &title, Hand hand);
    void hold(QByteArray pdf, const QString &title);
    void refreshPrinters();
    QNetworkAccessManager *network();
    // The waiting document as a file of its own name, for a share sheet to read.
    QString writeShareFile();
    static QCoro::Task<void> run(QPointer<PdfPrinting> self, Build build, QString title, Hand hand);

    QPointer<AppState> m_app;
    Stage m_stage = Stage::Idle;
    QByteArray m_pdf;
    QString m_jobName;
    QString m_fileName;
    QStringList m_printers;
    int m_defaultPrinter = -1;
    std::chrono::milliseconds m_photoLimit;
    QNetworkAccessManager *m_ownNetwork = nullptr; // when no QML engine brings the picture cache
    std::unique_ptr<QTemporaryDir> m_shareDir;
};
