/*
 * Takes a PDF from building to hand-off. A public start call checks state, and begin marks the
 * object busy and launches the run coroutine. The coroutine awaits the build and holds the bytes
 * with a title and file name. It then prints through the platform or shares a file, or it asks the
 * page for its own print or save dialog. The held bytes in m_pdf are the pending document that
 * printOn, save and discard act on, and m_stage gates every new start through busy(). Typed save
 * paths are resolved against the home and downloads folders before QSaveFile writes them.
 */
#include "pdf_printing.h"

#include "app.h"
#include "services/grocery_pdf.h"
#include "services/pdf_pages.h"
#include "state/grocery.h"
#include "services/recipe_pdf.h"

#include <QDate>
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

// Grocery rendering runs at once; wrapping it as a task lets it use the same Build type as the
// recipe path.
QCoro::Task<QByteArray> groceryDocument(GroceryList list, QDate date)
{
    co_return renderGroceryPdf(list, date);
}

} // namespace

PdfPrinting::PdfPrinting(QObject *parent) : QObject(parent), m_photoLimit(PdfPhotoSource::defaultLimit) {}

PdfPrinting::~PdfPrinting() = default;

void PdfPrinting::setAppState(AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appStateChanged();
}

QString PdfPrinting::failureText(const QString &reason)
{
    return QStringLiteral("Could not prepare the PDF: ") + reason;
}

// busyChanged serves both busy and preparing, so any change of stage emits it.
void PdfPrinting::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit busyChanged();
}

void PdfPrinting::start(const QVariant &recipe, double factor, bool share)
{
    // A QVariant that cannot convert to Recipe, such as an empty one from QML, gives a failure
    // message instead of a print.
    if (!recipe.canConvert<Recipe>()) {
        emit message(failureText(QStringLiteral("there is no recipe to print.")));
        return;
    }
    printRecipe(recipe.value<Recipe>(), factor, share);
}

void PdfPrinting::startPrint(const QVariant &recipe, double factor) { start(recipe, factor, false); }

void PdfPrinting::startShare(const QVariant &recipe, double factor) { start(recipe, factor, true); }

void PdfPrinting::printRecipe(const Recipe &recipe, double factor, bool share)
{
    // Ignored while a job runs; begin checks again for callers that reach it another way.
    if (busy())
        return;
    if (!m_app) {
        emit message(failureText(QStringLiteral("the program is not ready.")));
        return;
    }
    PdfPhotoSource source;
    source.network = network();
    source.server = QUrl(m_app->session()->serverUrl());
    source.limit = m_photoLimit;
    // The lambda captures recipe, factor and source by value, so the build still has them after
    // this call returns.
    begin([recipe, factor, source] { return buildRecipePdf(recipe, factor, source); }, recipe.title,
          share ? Hand::Share : Hand::Print);
}

void PdfPrinting::startPrintGrocery()
{
    if (m_app)
        printGrocery(m_app->grocery()->list());
}

void PdfPrinting::startSaveGrocery()
{
    if (m_app)
        printGrocery(m_app->grocery()->list(), true);
}

void PdfPrinting::printGrocery(const GroceryList &list, bool save)
{
    if (busy())
        return;
    // The date is fixed when the request is made, not when the build runs.
    const QDate today = QDate::currentDate();
    begin([list, today] { return groceryDocument(list, today); }, QStringLiteral("Grocery list"),
          save ? Hand::Save : Hand::Print);
}

void PdfPrinting::begin(Build build, const QString &title, Hand hand)
{
    if (busy())
        return;
    // A document still waiting from an earlier dialog is dropped before the new one starts.
    discard();
    setStage(Stage::Preparing);
    // run gets a QPointer rather than this, so after each suspension it can tell whether the
    // object was destroyed meanwhile.
    run(QPointer<PdfPrinting>(this), std::move(build), title, hand);
}

QNetworkAccessManager *PdfPrinting::network()
{
    // The picture cache of the page's engine: a photo the page has shown is already there.
    if (QQmlEngine *engine = qmlEngine(this))
        if (QNetworkAccessManager *nam = engine->networkAccessManager())
            return nam;
    // Created once, parented to this object, and reused for later fetches.
    if (!m_ownNetwork)
        m_ownNetwork = new QNetworkAccessManager(this);
    return m_ownNetwork;
}

void PdfPrinting::hold(QByteArray pdf, const QString &title)
{
    m_pdf = std::move(pdf);
    m_jobName = title;
    // The file name comes from pdfFileName; e.g. "Pad Thai!" becomes "Pad-Thai.pdf".
    m_fileName = pdfFileName(title);
    emit pendingChanged();
}

void PdfPrinting::discard()
{
    if (m_pdf.isEmpty())
        return;
    m_pdf.clear();
    emit pendingChanged();
}

QCoro::Task<void> PdfPrinting::run(QPointer<PdfPrinting> self, Build build, QString title, Hand hand)
{
    try {
        if (!self->m_app)
            throw std::runtime_error("the program is not ready.");
        // Platform services are copied before the first suspension, while m_app is known to be
        // set.
        const PlatformServices services = self->m_app->platform();

        QByteArray pdf = co_await build();
        if (!self)
            co_return;
        self->hold(pdf, title);
        self->setStage(Stage::Handing);

        // Save, or Share where no sharing service takes files, ends here; the stage goes idle
        // before the signal, so the dialog sees busy as false.
        if (hand == Hand::Save || (hand == Hand::Share && !(services.sharing && services.sharing->sharesFiles()))) {
            self->setStage(Stage::Idle);
            emit self->saveDialogWanted();
            co_return;
        }
        if (hand == Hand::Share) {
            // writeShareFile throws on failure, which lands in the catch below and discards the
            // held bytes.
            const QString path = self->writeShareFile();
            co_await services.sharing->shareFile(path, QStringLiteral("application/pdf"));
        } else {
            bool systemDialog = false;
            // Without a printing service systemDialog stays false, and the page's own dialog is
            // used.
            if (services.printing)
                systemDialog = co_await services.printing->hasSystemDialog();
            if (!self)
                co_return;
            if (systemDialog) {
                co_await services.printing->printPdf(pdf, title);
            } else {
                // The printer list is read just before the dialog opens; the document stays held
                // for printOn or offerSave.
                self->refreshPrinters();
                self->setStage(Stage::Idle);
                emit self->printDialogWanted();
                co_return;
            }
        }
        // Once the system has the document, the held copy is let go.
        if (self)
            self->discard();
    } catch (const std::exception &e) {
        if (self) {
            self->discard();
            emit self->message(failureText(reasonOf(e)));
        }
    }
    if (self)
        self->setStage(Stage::Idle);
}

QString PdfPrinting::writeShareFile()
{
    // A folder of its own keeps the file's name exactly as made from the title.
    m_shareDir = std::make_unique<QTemporaryDir>();
    if (!m_shareDir->isValid())
        throw std::runtime_error("no temporary folder for the file.");
    const QString path = m_shareDir->filePath(m_fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

void PdfPrinting::refreshPrinters()
{
    m_printers = QPrinterInfo::availablePrinterNames();
    // The default printer's index, or 0 when its name is not in the list; -1 only when there are
    // no printers. E.g. names [A, B] with default B give 1.
    m_defaultPrinter = m_printers.isEmpty() ? -1 : std::max<int>(0, m_printers.indexOf(QPrinterInfo::defaultPrinterName()));
    emit printersChanged();
}

void PdfPrinting::printOn(int printerIndex, int copies)
{
    // Out-of-range indexes do nothing, as do calls made with nothing held or while busy.
    if (m_pdf.isEmpty() || busy() || printerIndex < 0 || printerIndex >= m_printers.size())
        return;
    const QString name = m_printers[printerIndex];
    setStage(Stage::Handing);
    try {
        QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
        printer.setDocName(m_jobName);
        // Copies are clamped: 0 prints one, 5000 prints 999.
        printer.setCopyCount(std::clamp(copies, 1, 999));
        printPdfPages(m_pdf, printer);
        emit message(QStringLiteral("Sent to ") + name + QLatin1Char('.'));
    } catch (const std::exception &e) {
        emit message(failureText(reasonOf(e)));
    }
    // The document is dropped whether printing succeeded or failed.
    discard();
    setStage(Stage::Idle);
}

void PdfPrinting::offerSave()
{
    if (!m_pdf.isEmpty())
        emit saveDialogWanted();
}

QString PdfPrinting::suggestedSavePath() const
{
    // With no held name, the file name falls back to recipe.pdf.
    return QDir(downloadsFolder()).filePath(m_fileName.isEmpty() ? QStringLiteral("recipe.pdf") : m_fileName);
}

QString PdfPrinting::resolveSavePath(const QString &typed) const
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    // Only a lone "~" or a leading "~/" is expanded; "~name" stays as typed and is then relative.
    // E.g. "notes/x.pdf" becomes <downloads>/notes/x.pdf.
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QDir(downloadsFolder()).filePath(path);
    // cleanPath removes "." and ".." segments and doubled separators.
    return QDir::cleanPath(path);
}

bool PdfPrinting::fileExists(const QString &typed) const
{
    const QString path = resolveSavePath(typed);
    // An empty entry counts as not existing.
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString PdfPrinting::replaceQuestion(const QString &typed) const
{
    // The question quotes only the file name, not the full path.
    return QStringLiteral("“%1” already exists. Replace it?").arg(QFileInfo(resolveSavePath(typed)).fileName());
}

QString PdfPrinting::save(const QString &typed)
{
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
        // Only a missing downloads folder is created, parents included; if mkpath fails, the same
        // message is returned.
        if (QDir::cleanPath(folder) != QDir::cleanPath(downloadsFolder()) || !QDir().mkpath(folder))
            return QStringLiteral("The folder %1 does not exist.").arg(folder);
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        return QStringLiteral("Could not save to %1: %2").arg(path, file.errorString());
    // Success drops the held document, and the empty return tells the dialog it can close.
    discard();
    emit message(QStringLiteral("Saved to ") + path);
    return {};
}
