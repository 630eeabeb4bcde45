#include "ui/card_printing.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "print/card_report.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

void ShowPrintPreview(const CardReport& report, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setObjectName("reportPreview");
  preview.setWindowState(Qt::WindowMaximized);
  // Through the toolbar's own zoom box, so that it shows the zoom in effect
  // and the fit buttons are released.
  if (auto* zoom = preview.findChild<QComboBox*>(); zoom != nullptr && zoom->lineEdit()) {
    zoom->lineEdit()->setText(QStringLiteral("150%"));
    emit zoom->lineEdit()->editingFinished();
  }
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&report](QPrinter* target) { static_cast<void>(report.Print(*target)); });
  preview.exec();
}

QString AskPdfPath(const QString& card_name, QWidget* parent) {
  QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  if (!folder.exists()) folder = QDir::home();
  return QFileDialog::getSaveFileName(parent, QObject::tr("Export to PDF"),
                                      folder.filePath(card_name + ".pdf"),
                                      QObject::tr("PDF files (*.pdf)"));
}

void ExportPdf(const CardReport& report, const QString& path, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  // The PDF's title and creator, as document viewers list them.
  printer.setDocName(report.Name());
  printer.setCreator(kApplicationTitle);
  if (report.Print(printer)) return;
  // The printer does not say why; opening the file itself does.
  QFile file(path);
  const bool existed = file.exists();
  QString reason = QObject::tr("The file could not be written");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    reason = file.errorString();
  } else if (!existed) {
    file.remove();
  }
  ShowError(parent,
            QObject::tr("Cannot export to %1. %2").arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace notavo
