#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <memory>

#include "table/data_source.h"
#include "ui/line_breaks.h"

namespace notavo {

class SearchPattern;

// The card body editor memText: shows the TEXT of the current card and writes
// the edited text back when the table posts.
//
// Every change of the text, however it is made (typing, input methods, the
// ribbon's and the context menu's clipboard commands, undo, drag and drop, a
// platform key binding), is seen by the document. The first change on a card
// asks the editing question; when the answer is yes the table goes into edit
// state, else the change is taken back at once.
//
// The line breaks of a body are kept as they were (LF, CR LF or CR); a line
// break typed into a body takes the body's first kind of line break.
class CardBodyEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Answers whether editing may begin; may clear the flag. It may throw: the
  // change is then refused and the error reported.
  using EditingQuestion = std::function<void(bool& allow)>;
  // Shows an error raised while an edit was being started. It is called from
  // the event loop, never from inside a change of the text.
  using ErrorReport = std::function<void(const QString& message)>;

  CardBodyEditor(TDataSource& source, const char* field_name, QWidget* parent = nullptr);

  void SetEditingQuestion(EditingQuestion question) { editing_question_ = std::move(question); }
  void SetErrorReport(ErrorReport report) { error_report_ = std::move(report); }
  // Writes typed text into the field now, as a post would.
  void FlushEdit() { WriteToField(); }
  // The body as it would be written to the field, line breaks included.
  QString BodyText() const;
  // Marks every hit of the search in the body, and brings the first into
  // view whenever a card is shown; without a search nothing is marked. The
  // body does not change.
  void SetHighlightedSearch(std::shared_ptr<const SearchPattern> search);

 public slots:
  // Clipboard commands of the ribbon; they act whether or not the editor has
  // the focus and edit like typing does.
  void CutToClipboard();
  void PasteFromClipboard();

 protected:
  void insertFromMimeData(const QMimeData* source) override;

 private:
  class Link : public TDataLink {
   public:
    explicit Link(CardBodyEditor& editor) : editor_(editor) {}

   protected:
    void ActiveChanged() override { editor_.LoadFromField(); }
    void RecordChanged(TField* field) override;
    void DataSetChanged() override { editor_.LoadFromField(); }
    void DataSetScrolled(int) override { editor_.LoadFromField(); }
    void EditingChanged() override;
    void UpdateData() override { editor_.WriteToField(); }

   private:
    CardBodyEditor& editor_;
  };

  void ContentsChanged(int position, int removed, int added);
  bool IsEditing() const;
  // Asks the question and starts editing; false when the change must go.
  bool StartEditing();
  void TakeBackRefusedChange();
  void ReportLater(const QString& message);
  void LoadFromField();
  void ShowBody(const QString& body);
  void WriteToField();
  void MarkHits();
  void ShowFirstHit();

  Link link_;
  const char* field_name_;
  EditingQuestion editing_question_;
  ErrorReport error_report_;
  LineBreak typed_line_break_ = LineBreak::kLf;
  bool loading_ = false;
  bool starting_edit_ = false;
  bool take_back_pending_ = false;
  bool dirty_ = false;
  std::shared_ptr<const SearchPattern> highlighted_search_;
};

}  // namespace notavo
