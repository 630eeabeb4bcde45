#include "ui/card_body_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>

#include "table/dataset.h"
#include "ui/text_edge.h"

namespace notavo {

CardBodyEditor::CardBodyEditor(TDataSource& source, const char* field_name, QWidget* parent)
    : QPlainTextEdit(parent), link_(*this), field_name_(field_name) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!loading_) dirty_ = true;
  });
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

void CardBodyEditor::LoadFromField() {
  TDataSet* dataset = link_.DataSet();
  QString text;
  if (dataset != nullptr && dataset->Active() && !dataset->IsEmpty()) {
    if (TField* field = dataset->FindField(field_name_)) text = ToQString(field->AsString());
  }
  if (text == toPlainText()) {
    dirty_ = false;
    return;
  }
  loading_ = true;
  setPlainText(text);
  loading_ = false;
  dirty_ = false;
}

void CardBodyEditor::WriteToField() {
  TDataSet* dataset = link_.DataSet();
  if (!dirty_ || dataset == nullptr) return;
  const TDataSetState state = dataset->State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) return;
  if (TField* field = dataset->FindField(field_name_))
    field->SetAsString(FromQString(toPlainText()));
}

bool CardBodyEditor::BeginChange() {
  TDataSet* dataset = link_.DataSet();
  if (dataset == nullptr || !dataset->Active()) return false;
  const TDataSetState state = dataset->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) return true;
  bool allow = true;
  if (editing_question_) editing_question_(allow);
  if (!allow) return false;
  dataset->Edit();
  return true;
}

bool CardBodyEditor::ChangesText(const QKeyEvent& event) {
  if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste) ||
      event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo) ||
      event.matches(QKeySequence::DeleteEndOfWord) ||
      event.matches(QKeySequence::DeleteStartOfWord)) {
    return true;
  }
  switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      return true;
    default:
      break;
  }
  const QString text = event.text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         !(event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

void CardBodyEditor::keyPressEvent(QKeyEvent* event) {
  if (ChangesText(*event) && !BeginChange()) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CardBodyEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !BeginChange()) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void CardBodyEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || !BeginChange()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void CardBodyEditor::dropEvent(QDropEvent* event) {
  if (!BeginChange()) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

void CardBodyEditor::CutToClipboard() {
  if (!textCursor().hasSelection() || !BeginChange()) return;
  cut();
}

void CardBodyEditor::PasteFromClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return;
  if (!BeginChange()) return;
  paste();
}

}  // namespace notavo
