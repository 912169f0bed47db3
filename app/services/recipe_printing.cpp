/*
 * Turns a recipe into a PDF and hands it to the platform's printing or sharing service, or keeps
 * it for the page's own print or save dialog. start checks the value from the page and printRecipe
 * launches the coroutine run, which builds the PDF, holds it in m_pdf and then shares a temporary
 * file, prints through the system dialog, or emits printDialogWanted or saveDialogWanted with the
 * PDF still held. printOn and save use the held PDF and drop it afterwards. The stage (Idle,
 * Preparing, Handing) is reported as busyChanged and keeps a second job from starting.
 */
#include "recipe_printing.h"

#include "app.h"
#include "services/pdf_pages.h"
#include "services/recipe_pdf.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPrinter>
#include <QPrinterInfo>
#include <QQmlEngine>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace {

QString reasonOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QString downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace

// Every job copies m_photoLimit into its photo source, so it starts at the same default wait the
// photo source uses.
RecipePrinting::RecipePrinting(QObject *parent) : QObject(parent), m_photoLimit(PdfPhotoSource::defaultLimit) {}

RecipePrinting::~RecipePrinting() = default;

void RecipePrinting::setAppState(AppState *app)
{
    // Setting the same state again emits nothing.
    if (m_app == app)
        return;
    m_app = app;
    emit appStateChanged();
}

QString RecipePrinting::failureText(const QString &reason)
{
    return QStringLiteral("Could not prepare the PDF: ") + reason;
}

void RecipePrinting::setStage(Stage stage)
{
    // Only a real change of stage emits busyChanged.
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit busyChanged();
}

void RecipePrinting::start(const QVariant &recipe, double factor, bool share)
{
    // The recipe comes from the page as a QVariant; anything that is not a Recipe ends in a
    // message rather than a silent return.
    if (!recipe.canConvert<Recipe>()) {
        emit message(failureText(QStringLiteral("there is no recipe to print.")));
        return;
    }
    printRecipe(recipe.value<Recipe>(), factor, share);
}

void RecipePrinting::startPrint(const QVariant &recipe, double factor) { start(recipe, factor, false); }

void RecipePrinting::startShare(const QVariant &recipe, double factor) { start(recipe, factor, true); }

void RecipePrinting::printRecipe(const Recipe &recipe, double factor, bool share)
{
    // A request made while a job is preparing or being handed over is ignored, not queued.
    if (busy())
        return;
    // A PDF still held from an earlier job that waited on a dialog is dropped, so the new one
    // replaces it.
    discard();
    setStage(Stage::Preparing);
    // run gets a QPointer so that after each co_await it can tell whether this object has been
    // destroyed.
    run(QPointer<RecipePrinting>(this), recipe, factor, share);
}

QNetworkAccessManager *RecipePrinting::network()
{
    // The picture cache of the page's engine: a photo the page has shown is already there.
    if (QQmlEngine *engine = qmlEngine(this))
        if (QNetworkAccessManager *nam = engine->networkAccessManager())
            return nam;
    // Without a QML engine, one access manager is made on first use, owned by this object as its
    // parent, and reused afterwards.
    if (!m_ownNetwork)
        m_ownNetwork = new QNetworkAccessManager(this);
    return m_ownNetwork;
}

void RecipePrinting::hold(QByteArray pdf, const QString &title)
{
    // The raw title names the print job, while the derived file name is used for sharing and
    // saving.
    m_pdf = std::move(pdf);
    m_jobName = title;
    m_fileName = pdfFileName(title);
    emit pendingChanged();
}

void RecipePrinting::discard()
{
    // pendingChanged is emitted only when something was actually held.
    if (m_pdf.isEmpty())
        return;
    m_pdf.clear();
    emit pendingChanged();
}

QCoro::Task<void> RecipePrinting::run(QPointer<RecipePrinting> self, Recipe recipe, double factor, bool share)
{
    try {
        // Up to the first co_await the coroutine runs inside printRecipe, so self is still alive
        // here; this throw lands in the catch below and becomes a message.
        if (!self->m_app)
            throw std::runtime_error("the program is not ready.");
        const PlatformServices services = self->m_app->platform();
        PdfPhotoSource source;
        source.network = self->network();
        source.server = QUrl(self->m_app->session()->serverUrl());
        source.limit = self->m_photoLimit;

        QByteArray pdf = co_await buildRecipePdf(recipe, factor, source);
        // Building the PDF may outlast this object; if it is gone, nothing more happens.
        if (!self)
            co_return;
        self->hold(pdf, recipe.title);
        self->setStage(Stage::Handing);

        if (share) {
            // Without a platform that shares files, the stage returns to Idle before the page's
            // save dialog opens, and the PDF stays held for save().
            if (services.sharing && services.sharing->sharesFiles()) {
                const QString path = self->writeShareFile();
                co_await services.sharing->shareFile(path, QStringLiteral("application/pdf"));
            } else if (self) {
                self->setStage(Stage::Idle);
                emit self->saveDialogWanted();
                co_return;
            }
        } else {
            bool systemDialog = false;
            // With no printing service, systemDialog stays false and the program's own printer
            // list is used.
            if (services.printing)
                systemDialog = co_await services.printing->hasSystemDialog();
            if (!self)
                co_return;
            if (systemDialog) {
                co_await services.printing->printPdf(pdf, recipe.title);
            } else {
                // The printer list is refreshed for the dialog, and the PDF stays held for
                // printOn.
                self->refreshPrinters();
                self->setStage(Stage::Idle);
                emit self->printDialogWanted();
                co_return;
            }
        }
        // Once the platform has taken the PDF, the held copy is dropped.
        if (self)
            self->discard();
    } catch (const std::exception &e) {
        // Any std::exception from building, writing the share file or the platform calls becomes a
        // message, but only while this object still exists.
        if (self) {
            self->discard();
            emit self->message(failureText(reasonOf(e)));
        }
    }
    // Reached after success and after failure; the early co_returns above set Idle themselves.
    if (self)
        self->setStage(Stage::Idle);
}

QString RecipePrinting::writeShareFile()
{
    // A folder of its own keeps the file's name exactly as made from the title.
    m_shareDir = std::make_unique<QTemporaryDir>();
    // Replacing m_shareDir deletes the previous temporary folder and its file, so a shared file
    // lasts until the next share or until this object goes.
    if (!m_shareDir->isValid())
        throw std::runtime_error("no temporary folder for the file.");
    const QString path = m_shareDir->filePath(m_fileName);
    QSaveFile file(path);
    // A short write or a failed commit throws with the file's error text, and run turns it into a
    // message.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

void RecipePrinting::refreshPrinters()
{
    m_printers = QPrinterInfo::availablePrinterNames();
    // With printers A and B and B as the default, the index is 1; a default that is not listed
    // gives indexOf -1 and so 0; no printers gives -1.
    m_defaultPrinter = m_printers.isEmpty() ? -1 : std::max<int>(0, m_printers.indexOf(QPrinterInfo::defaultPrinterName()));
    emit printersChanged();
}

void RecipePrinting::printOn(int printerIndex, int copies)
{
    // The index refers to the list as of the last refreshPrinters.
    if (m_pdf.isEmpty() || busy() || printerIndex < 0 || printerIndex >= m_printers.size())
        return;
    const QString name = m_printers[printerIndex];
    setStage(Stage::Handing);
    try {
        QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        printer.setDocName(m_jobName);
        // The count is kept within 1 to 999, so 0 copies prints one.
        printer.setCopyCount(std::clamp(copies, 1, 999));
        printPdfPages(m_pdf, printer);
        emit message(QStringLiteral("Sent to ") + name + QLatin1Char('.'));
    } catch (const std::exception &e) {
        emit message(failureText(reasonOf(e)));
    }
    // The held PDF is dropped whether printing succeeded or failed, so another attempt needs a new
    // job.
    discard();
    setStage(Stage::Idle);
}

void RecipePrinting::offerSave()
{
    if (!m_pdf.isEmpty())
        emit saveDialogWanted();
}

QString RecipePrinting::suggestedSavePath() const
{
    // Before any PDF was held, the name falls back to recipe.pdf in the downloads folder.
    return QDir(downloadsFolder()).filePath(m_fileName.isEmpty() ? QStringLiteral("recipe.pdf") : m_fileName);
}

QString RecipePrinting::resolveSavePath(const QString &typed) const
{
    // "~/x.pdf" gives the home folder plus "/x.pdf", "menus/x.pdf" gives downloads/menus/x.pdf,
    // and blank input gives an empty path.
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // Relative paths are taken from the downloads folder, not the working directory.
    if (QDir::isRelativePath(path))
        path = QDir(downloadsFolder()).filePath(path);
    return QDir::cleanPath(path);
}

bool RecipePrinting::fileExists(const QString &typed) const
{
    const QString path = resolveSavePath(typed);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString RecipePrinting::replaceQuestion(const QString &typed) const
{
    // Only the file name is shown in the question, not the whole path.
    return QStringLiteral("“%1” already exists. Replace it?").arg(QFileInfo(resolveSavePath(typed)).fileName());
}

QString RecipePrinting::save(const QString &typed)
{
    // The returned text is the error for the dialog; an empty return means the file was saved.
    if (m_pdf.isEmpty())
        return QStringLiteral("There is no PDF to save.");
    const QString path = resolveSavePath(typed);
    if (path.isEmpty())
        return QStringLiteral("Enter where to save the PDF.");
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("That is a folder: add a file name.");
    // The downloads folder is made when missing; any other folder must be there already.
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // Both sides are cleaned so that trailing slashes or "." segments do not make the
        // downloads folder look different.
        if (QDir::cleanPath(folder) != QDir::cleanPath(downloadsFolder()) || !QDir().mkpath(folder))
            return QStringLiteral("The folder %1 does not exist.").arg(folder);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        return QStringLiteral("Could not save to %1: %2").arg(path, file.errorString());
    // A saved PDF is no longer pending.
    discard();
    emit message(QStringLiteral("Saved to ") + path);
    return {};
}
