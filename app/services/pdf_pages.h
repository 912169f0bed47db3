#pragma once

#include <QByteArray>

class QPrinter;

// Prints finished PDF pages on a Qt printer: each page rendered by QtPdf, scaled to fit the
// paper the printer is set to and centred on it, so every paper gets the same pages. Throws
// std::runtime_error when the PDF cannot be read or the printer refuses.
void printPdfPages(const QByteArray &pdf, QPrinter &printer);
