#pragma once

#include "models/recipe.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The printed recipe: US Letter pages in the standard Helvetica fonts (WinAnsi, nothing
// embedded), written with libharu, the same pages whatever paper they are printed on.

// Text as the standard fonts can show it: the fraction characters they lack spelled out ("⅓"
// becomes "1/3"), dashes, bullets, ellipsis and curly quotes made plain, a no-break space a
// space; any other character above Latin-1 becomes "?", and emoji are dropped.
QString printableText(const QString &text);
// printableText in WinAnsi bytes, as libharu's Helvetica takes them. Characters the Latin-1 range
// has but WinAnsi shows differently (the C1 controls) become "?"; a line break stays one.
QByteArray winAnsiBytes(const QString &text);

// The file a shared recipe is named by: "Pasta e fagioli (quick!)" gives "Pasta-e-fagioli-quick.pdf",
// a title with nothing usable "recipe.pdf".
QString pdfFileName(const QString &title);

// "6 servings (recipe makes 4)", "6 servings", "1 ½x the recipe", the recipe's yield or "".
QString pdfYieldText(const Recipe &recipe, double factor);
// "Prep 15 min   ·   Cook 1 hr   ·   4 servings": the times that are set and the yield.
QString pdfFactsLine(const Recipe &recipe, double factor);

// Lays the recipe out and writes the document; a null photo leaves the photo out. Throws
// std::runtime_error when the PDF cannot be written.
QByteArray renderRecipePdf(const Recipe &recipe, double factor, const QImage &photo = {});

// Where the recipe's photo comes from: the program's picture access, the server that relative
// picture addresses are on, and how long the document waits for it.
struct PdfPhotoSource
{
    static constexpr std::chrono::milliseconds defaultLimit{8000};

    QPointer<QNetworkAccessManager> network;
    QUrl server;
    std::chrono::milliseconds limit = defaultLimit;
};

// The picture at that address, or a null image when it failed, is not a picture or took longer
// than the limit. Never throws.
QCoro::Task<QImage> fetchPdfPhoto(QString address, PdfPhotoSource source);

// The recipe's document, with its photo when that arrives in time.
QCoro::Task<QByteArray> buildRecipePdf(Recipe recipe, double factor, PdfPhotoSource source);
