#include "ui/card_body_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>

#include "table/dataset.h"
#include "table/errors.h"
#include "ui/search_hits.h"
#include "ui/text_edge.h"

namespace notavo {

CardBodyEditor::CardBodyEditor(TDataSource& source, const char* field_name, QWidget* parent)
    : QPlainTextEdit(parent), link_(*this), field_name_(field_name) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A Tab moves on to the card list, as in the window's tab order.
  setTabChangesFocus(true);
  connect(document(), &QTextDocument::contentsChange, this, &CardBodyEditor::ContentsChanged);
  // Marks are made once the document has finished its change: cursors made
  // while it is still clearing itself are left dangling.
  connect(document(), &QTextDocument::contentsChanged, this, &CardBodyEditor::MarkHits,
          Qt::QueuedConnection);
  link_.SetDataSource(&source);
}

void CardBodyEditor::Link::RecordChanged(TField* field) {
  // A change the editor itself wrote needs no reload.
  if (field == nullptr || !editor_.dirty_) editor_.LoadFromField();
}

void CardBodyEditor::Link::EditingChanged() {
  TDataSet* dataset = DataSet();
  if (dataset == nullptr || dataset->State() == TDataSetState::dsBrowse) editor_.dirty_ = false;
}

bool CardBodyEditor::IsEditing() const {
  const TDataSet* dataset = link_.DataSet();
  if (dataset == nullptr) return false;
  const TDataSetState state = dataset->State();
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

void CardBodyEditor::ContentsChanged(int /*position*/, int removed, int added) {
  if (loading_ || (removed == 0 && added == 0)) return;
  if (IsEditing() || StartEditing()) {
    dirty_ = true;
    return;
  }
  TakeBackRefusedChange();
}

bool CardBodyEditor::StartEditing() {
  TDataSet* dataset = link_.DataSet();
  if (dataset == nullptr || !dataset->Active()) return false;
  // This runs inside a change of the document, where no dialog may open and
  // no error may be thrown through the editor: errors are shown afterwards.
  try {
    bool allow = true;
    if (editing_question_) editing_question_(allow);
    if (!allow) return false;
    // The table tells its views of the new state; the editor keeps the text
    // just typed instead of reloading the stored one.
    starting_edit_ = true;
    dataset->Edit();
    starting_edit_ = false;
    return true;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ReportLater(ToQString(error.what()));
  }
  starting_edit_ = false;
  return false;
}

void CardBodyEditor::TakeBackRefusedChange() {
  // The document is in the middle of the change; it is replaced once the
  // change has finished.
  if (take_back_pending_) return;
  take_back_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        take_back_pending_ = false;
        if (IsEditing()) return;
        LoadFromField();
      },
      Qt::QueuedConnection);
}

void CardBodyEditor::ReportLater(const QString& message) {
  QMetaObject::invokeMethod(
      this,
      [this, message] {
        if (error_report_) error_report_(message);
      },
      Qt::QueuedConnection);
}

void CardBodyEditor::LoadFromField() {
  if (starting_edit_) return;
  TDataSet* dataset = link_.DataSet();
  QString body;
  if (dataset != nullptr && dataset->Active() && !dataset->IsEmpty()) {
    if (TField* field = dataset->FindField(field_name_)) body = ToQString(field->AsString());
  }
  if (body != BodyText()) {
    ShowBody(body);
    MarkHits();
    ShowFirstHit();
  }
  dirty_ = false;
}

void CardBodyEditor::SetHighlightedSearch(std::shared_ptr<const SearchPattern> search) {
  if (search == highlighted_search_) return;
  highlighted_search_ = std::move(search);
  MarkHits();
  ShowFirstHit();
}

void CardBodyEditor::MarkHits() {
  QList<QTextEdit::ExtraSelection> marks;
  if (highlighted_search_ != nullptr) {
    // Raw text counts one character per line break, as document positions do.
    const QString text = document()->toRawText();
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 230, 90));
    marked.setForeground(Qt::black);
    for (const SearchHit& hit : FindSearchHits(text, highlighted_search_.get())) {
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(document());
      mark.cursor.setPosition(static_cast<int>(hit.start));
      mark.cursor.setPosition(static_cast<int>(hit.start + hit.length), QTextCursor::KeepAnchor);
      mark.format = marked;
      marks.push_back(mark);
    }
  }
  setExtraSelections(marks);
}

void CardBodyEditor::ShowFirstHit() {
  const QList<QTextEdit::ExtraSelection> marks = extraSelections();
  if (marks.isEmpty()) return;
  QTextCursor first = marks.front().cursor;
  first.setPosition(first.selectionStart());
  setTextCursor(first);
  ensureCursorVisible();
}

void CardBodyEditor::ShowBody(const QString& body) {
  const std::vector<LineBreak> breaks = LineBreaksOf(body);
  typed_line_break_ = breaks.empty() ? LineBreak::kLf : breaks.front();
  loading_ = true;
  setPlainText(body);
  // Each line remembers the break that ended it, so that writing the body
  // back gives the same breaks.
  if (static_cast<size_t>(document()->blockCount()) == breaks.size() + 1) {
    QTextBlock block = document()->begin();
    for (const LineBreak line_break : breaks) {
      block.setUserState(static_cast<int>(line_break));
      block = block.next();
    }
  }
  loading_ = false;
}

QString CardBodyEditor::BodyText() const {
  QString body;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    body += block.text();
    if (!block.next().isValid()) break;
    const int state = block.userState();
    body += LineBreakText(state < 0 ? typed_line_break_ : static_cast<LineBreak>(state));
  }
  return body;
}

void CardBodyEditor::WriteToField() {
  TDataSet* dataset = link_.DataSet();
  if (!dirty_ || dataset == nullptr || !IsEditing()) return;
  if (TField* field = dataset->FindField(field_name_)) field->SetAsString(FromQString(BodyText()));
}

void CardBodyEditor::insertFromMimeData(const QMimeData* source) {
  // Only text is pasted or dropped; an image alone changes nothing.
  if (source == nullptr || !source->hasText()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void CardBodyEditor::CutToClipboard() {
  if (textCursor().hasSelection()) cut();
}

void CardBodyEditor::PasteFromClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data != nullptr && data->hasText()) paste();
}

}  // namespace notavo
