#include "ui/history_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "table/date_time.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

namespace {

constexpr size_t kFirstLineLimit = 200;

QString EndText(VersionEnd end) {
  switch (end) {
    case VersionEnd::kEdited:
      return QObject::tr("Edited");
    case VersionEnd::kRenamed:
      return QObject::tr("Renamed");
    case VersionEnd::kDeleted:
      return QObject::tr("Deleted");
  }
  return {};
}

QString SizeText(uint64_t bytes) {
  return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

QTreeWidget* MakeList(const QStringList& headers, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return list;
}

// The damage the listing met, said once above the list; nothing when none.
void AddProblems(const HistoryListing& listing, QVBoxLayout& layout, QWidget* parent) {
  if (listing.Problems.empty()) return;
  QStringList lines;
  for (const std::string& problem : listing.Problems) lines << ToQString(problem);
  auto* note = new QLabel(lines.join('\n'), parent);
  note->setWordWrap(true);
  layout.addWidget(note);
}

QDialogButtonBox* AddButtons(QDialog& dialog, QVBoxLayout& layout, QPushButton*& restore) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
  restore = buttons->addButton(QObject::tr("&Restore"), QDialogButtonBox::AcceptRole);
  restore->setObjectName("btnRestore");
  restore->setEnabled(false);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
  return buttons;
}

}  // namespace

HistoryListing ReadWaiting(const std::function<HistoryListing()>& read) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore_cursor;
  return read();
}

QString DateTimeText(double moment) {
  const std::optional<CivilDateTime> parts = DecodeDateTime(moment);
  if (!parts) return {};
  return QString::asprintf("%04d-%02d-%02d %02d:%02d", parts->year, parts->month, parts->day,
                           parts->hour, parts->minute);
}

HistoryDialog::HistoryDialog(std::string history_path, HistoryListing listing, QWidget* parent)
    : QDialog(parent), history_path_(std::move(history_path)), listing_(std::move(listing)) {
  setWindowTitle(tr("History"));
  resize(820, 480);
  auto* layout = new QVBoxLayout(this);
  AddProblems(listing_, *layout, this);
  auto* row = new QHBoxLayout;
  versions_ = MakeList({tr("Saved over"), tr("Change"), tr("Size"), tr("Name")}, this);
  versions_->setObjectName("historyVersions");
  for (const VersionSummary& version : listing_.Versions) {
    new QTreeWidgetItem(versions_, {DateTimeText(version.Replaced), EndText(version.End),
                                    SizeText(version.TextSize), ToQString(version.Name)});
  }
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("historyText");
  text_->setReadOnly(true);
  text_->setPlaceholderText(listing_.Versions.empty() ? tr("This card has no earlier versions.")
                                                      : tr("Select a version to see its text."));
  row->addWidget(versions_, 1);
  row->addWidget(text_, 1);
  layout->addLayout(row, 1);
  QPushButton* restore = nullptr;
  auto* buttons = AddButtons(*this, *layout, restore);
  connect(buttons, &QDialogButtonBox::accepted, this, &HistoryDialog::RestoreSelected);
  connect(versions_, &QTreeWidget::currentItemChanged, this, [this, restore] {
    restore->setEnabled(versions_->currentItem() != nullptr);
    ShowSelected();
  });
  if (!listing_.Versions.empty()) versions_->setCurrentItem(versions_->topLevelItem(0));
  versions_->setFocus();
}

void HistoryDialog::ShowSelected() {
  const int row = versions_->indexOfTopLevelItem(versions_->currentItem());
  if (row < 0) return;
  try {
    const CardVersion version = ReadListedVersion(history_path_, listing_.Versions[row]);
    text_->setPlainText(ToQString(version.Text.value_or("")));
  } catch (const std::exception& error) {
    text_->setPlainText(ToQString(error.what()));
  }
}

void HistoryDialog::RestoreSelected() {
  const int row = versions_->indexOfTopLevelItem(versions_->currentItem());
  if (row < 0) return;
  try {
    chosen_ = ReadListedVersion(history_path_, listing_.Versions[row]);
  } catch (const std::exception& error) {
    ShowError(this, ToQString(error.what()));
    return;
  }
  accept();
}

DeletedCardsDialog::DeletedCardsDialog(std::string history_path, HistoryListing listing,
                                       QWidget* parent)
    : QDialog(parent), history_path_(std::move(history_path)), listing_(std::move(listing)) {
  setWindowTitle(tr("Deleted Cards"));
  resize(720, 440);
  auto* layout = new QVBoxLayout(this);
  AddProblems(listing_, *layout, this);
  cards_ = MakeList({tr("Name"), tr("Deleted"), tr("First line")}, this);
  cards_->setObjectName("deletedCards");
  cards_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  const std::vector<std::string> first_lines =
      FirstLinesOfVersions(history_path_, listing_.Versions, kFirstLineLimit);
  for (size_t index = 0; index < listing_.Versions.size(); ++index) {
    const VersionSummary& version = listing_.Versions[index];
    new QTreeWidgetItem(cards_, {ToQString(version.Name), DateTimeText(version.Replaced),
                                 ToQString(first_lines[index])});
  }
  layout->addWidget(cards_, 1);
  QPushButton* restore = nullptr;
  auto* buttons = AddButtons(*this, *layout, restore);
  connect(buttons, &QDialogButtonBox::accepted, this, &DeletedCardsDialog::RestoreSelected);
  connect(cards_, &QTreeWidget::itemSelectionChanged, this,
          [this, restore] { restore->setEnabled(!cards_->selectedItems().isEmpty()); });
  if (!listing_.Versions.empty()) cards_->setCurrentItem(cards_->topLevelItem(0));
  cards_->setFocus();
}

void DeletedCardsDialog::RestoreSelected() {
  std::vector<CardVersion> chosen;
  try {
    for (int row = 0; row < cards_->topLevelItemCount(); ++row) {
      if (!cards_->topLevelItem(row)->isSelected()) continue;
      chosen.push_back(ReadListedVersion(history_path_, listing_.Versions[row]));
    }
  } catch (const std::exception& error) {
    ShowError(this, ToQString(error.what()));
    return;
  }
  chosen_ = std::move(chosen);
  accept();
}

}  // namespace notavo
