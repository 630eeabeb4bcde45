#pragma once

#include <QString>

class QWidget;

namespace notavo {

class CardReport;

// Shows the card's printout in a maximised print preview at 150%, from which
// the user prints; the preview's own printer reports a failure to print.
void ShowPrintPreview(const CardReport& report, QWidget* parent);

// Asks where to export the card as PDF, suggesting "<card name>.pdf" in the
// user's documents folder (the home folder when there is none); empty when
// the user cancels.
QString AskPdfPath(const QString& card_name, QWidget* parent);

// Writes the printout to a PDF file titled with the card's name; a failure
// is shown in the error box with the reason the file could not be written.
void ExportPdf(const CardReport& report, const QString& path, QWidget* parent);

}  // namespace notavo
