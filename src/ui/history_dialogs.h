#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "storage/history_file.h"

class QPlainTextEdit;
class QTableView;
class QTreeWidget;

namespace notavo {

// "History": a card's earlier versions, newest first, with the moment a save
// replaced each, how it ended and its size; the selected version's text
// beside them, read when selected. Restore closes the dialog with that
// version chosen. The listing is read by the caller (ReadWithProgress), once
// per opening.
class HistoryDialog : public QDialog {
  Q_OBJECT

 public:
  HistoryDialog(std::string history_path, HistoryListing listing, QWidget* parent);

  // The version to restore, read whole; none after Cancel.
  const std::optional<CardVersion>& Chosen() const { return chosen_; }

 private:
  void ShowSelected();
  void RestoreSelected();

  std::string history_path_;
  HistoryListing listing_;
  QTreeWidget* versions_;
  QPlainTextEdit* text_;
  std::optional<CardVersion> chosen_;
};

// "Deleted Cards": every deleted card with the moment of its deletion and
// its first line, newest first. Restore closes the dialog with the selected
// cards chosen, read whole. The rows are made as the view shows them, so a
// million deleted cards open at once.
class DeletedCardsDialog : public QDialog {
  Q_OBJECT

 public:
  DeletedCardsDialog(std::string history_path, HistoryListing listing, QWidget* parent);

  const std::vector<CardVersion>& Chosen() const { return chosen_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RestoreSelected();
  void SelectFirstCard();

  std::string history_path_;
  HistoryListing listing_;
  QTableView* cards_;
  std::vector<CardVersion> chosen_;
};

// A date-time of the card table as the dialogs show it: local "YYYY-MM-DD HH:MM".
QString DateTimeText(double moment);

}  // namespace notavo
