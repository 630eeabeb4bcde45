/*
 * Two dialogs that show a HistoryListing and let the user choose versions to restore. Both read a
 * version's full text from the history file only when needed, through ReadListedVersion with the
 * row index into listing_.Versions. The result goes into chosen_ before accept(). HistoryDialog
 * lists versions in a tree with the selected text beside it. DeletedCardsDialog serves rows from a
 * model over the listing, so no items are built up front. A failed read is shown and the dialog
 * stays open.
 */
#include "ui/history_dialogs.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <QVBoxLayout>

#include "table/date_time.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

namespace {

// An enum value not handled here gives empty text.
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

// SI units with one decimal: 1500 bytes shows as 1.5 kB.
QString SizeText(uint64_t bytes) {
  return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

// A flat list with no root decoration and equal row heights, each column sized to its contents.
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

// Restore has the accept role, so its click emits accepted, which each dialog connects to its own
// restore. It starts disabled until there is a selection. Cancel rejects directly.
QDialogButtonBox* AddButtons(QDialog& dialog, QVBoxLayout& layout, QPushButton*& restore) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
  restore = buttons->addButton(QObject::tr("&Restore"), QDialogButtonBox::AcceptRole);
  restore->setObjectName("btnRestore");
  restore->setEnabled(false);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
  return buttons;
}

// The deleted cards' rows, as the listing holds them.
class DeletedCardsModel : public QAbstractTableModel {
 public:
  // Keeps a reference to the listing and copies none of its rows.
  DeletedCardsModel(const HistoryListing& listing, QObject* parent)
      : QAbstractTableModel(parent), listing_(listing) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(listing_.Versions.size());
  }
  // Three columns: name, moment of deletion, first line.
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // FirstLines is indexed with the same row as Versions, so the two are kept in step.
    const VersionSummary& version = listing_.Versions[static_cast<size_t>(index.row())];
    switch (index.column()) {
      case 0:
        return ToQString(version.Name);
      case 1:
        return DateTimeText(version.Replaced);
      default:
        return ToQString(listing_.FirstLines[static_cast<size_t>(index.row())]);
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const QString headers[] = {QObject::tr("Name"), QObject::tr("Deleted"),
                               QObject::tr("First line")};
    // Sections outside 0 to 2 give an empty variant.
    return section >= 0 && section < 3 ? headers[section] : QVariant();
  }

 private:
  const HistoryListing& listing_;
};

}  // namespace

// An undecodable moment gives empty text. Fields are zero-padded, so month 3 and minute 5 show as
// 03 and 05.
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
    // Items are created in listing order, so tree row i is Versions[i]; ShowSelected and
    // RestoreSelected depend on that.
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
  // Each change of current item enables Restore only when an item is current, and reads that
  // version's text from the history file.
  connect(versions_, &QTreeWidget::currentItemChanged, this, [this, restore] {
    restore->setEnabled(versions_->currentItem() != nullptr);
    ShowSelected();
  });
  // Set after the connection, so the first version's text loads at once and Restore is enabled.
  if (!listing_.Versions.empty()) versions_->setCurrentItem(versions_->topLevelItem(0));
  versions_->setFocus();
}

void HistoryDialog::ShowSelected() {
  // indexOfTopLevelItem gives -1 when there is no current item, and then nothing is read.
  const int row = versions_->indexOfTopLevelItem(versions_->currentItem());
  if (row < 0) return;
  try {
    // A read failure is shown in the text pane instead of the error box, so browsing can go on.
    const CardVersion version = ReadListedVersion(history_path_, listing_.Versions[row]);
    // A version without text shows as empty.
    text_->setPlainText(ToQString(version.Text.value_or("")));
  } catch (const std::exception& error) {
    text_->setPlainText(ToQString(error.what()));
  }
}

void HistoryDialog::RestoreSelected() {
  const int row = versions_->indexOfTopLevelItem(versions_->currentItem());
  if (row < 0) return;
  try {
    // The version is read again in full, not taken from the pane. On failure chosen_ is left
    // unchanged and the dialog stays open.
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
  cards_ = new QTableView(this);
  cards_->setObjectName("deletedCards");
  // The model is the view's child and is deleted with it.
  cards_->setModel(new DeletedCardsModel(listing_, cards_));
  cards_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected, and all of them are restored together.
  cards_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cards_->setShowGrid(false);
  cards_->verticalHeader()->hide();
  // Row height is the font height plus 4 pixels.
  cards_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  cards_->horizontalHeader()->setStretchLastSection(true);
  cards_->setColumnWidth(0, 220);
  cards_->setColumnWidth(1, 130);
  layout->addWidget(cards_, 1);
  QPushButton* restore = nullptr;
  auto* buttons = AddButtons(*this, *layout, restore);
  connect(buttons, &QDialogButtonBox::accepted, this, &DeletedCardsDialog::RestoreSelected);
  connect(cards_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, restore] { restore->setEnabled(cards_->selectionModel()->hasSelection()); });
  SelectFirstCard();
  cards_->setFocus();
}

// Under a window manager the view loses a selection made before it was
// shown, which left Restore disabled and Enter doing nothing.
void DeletedCardsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Queued so the selection is made after showing has finished. SelectFirstCard checks again, so a
  // selection that survived is kept.
  if (!cards_->selectionModel()->hasSelection()) {
    QMetaObject::invokeMethod(this, [this] { SelectFirstCard(); }, Qt::QueuedConnection);
  }
}

void DeletedCardsDialog::SelectFirstCard() {
  // Does nothing for an empty listing, and keeps any selection already made.
  if (listing_.Versions.empty() || cards_->selectionModel()->hasSelection()) return;
  // The current row too: a view that gets the focus without one picks one
  // itself and drops the selection.
  cards_->selectionModel()->setCurrentIndex(
      cards_->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DeletedCardsDialog::RestoreSelected() {
  std::vector<CardVersion> chosen;
  try {
    QModelIndexList rows = cards_->selectionModel()->selectedRows();
    // Sorted so the cards are read and chosen in row order, which is listing order, whatever order
    // the user selected them in.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows) {
      // If any one read fails, all are dropped and chosen_ keeps its earlier contents.
      chosen.push_back(ReadListedVersion(history_path_, listing_.Versions[row.row()]));
    }
  } catch (const std::exception& error) {
    ShowError(this, ToQString(error.what()));
    return;
  }
  chosen_ = std::move(chosen);
  accept();
}

}  // namespace notavo
