#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "table/data_source.h"

namespace notavo {

// The card body editor memText: shows the TEXT of the current card and writes
// the edited text back when the table posts. Before the first change it asks
// whether editing may begin (the window refuses while no card is visible);
// when it may, the table goes into edit state.
class CardBodyEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Answers whether editing may begin; may clear the flag.
  using EditingQuestion = std::function<void(bool& allow)>;

  CardBodyEditor(TDataSource& source, const char* field_name, QWidget* parent = nullptr);

  void SetEditingQuestion(EditingQuestion question) { editing_question_ = std::move(question); }
  // Writes typed text into the field now, as a post would.
  void FlushEdit() { WriteToField(); }

 public slots:
  // Clipboard commands of the ribbon; they edit like typing does.
  void CutToClipboard();
  void PasteFromClipboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void dropEvent(QDropEvent* event) override;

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

  // Asks and starts editing; false when the change must not happen.
  bool BeginChange();
  void LoadFromField();
  void WriteToField();
  static bool ChangesText(const QKeyEvent& event);

  Link link_;
  const char* field_name_;
  EditingQuestion editing_question_;
  bool loading_ = false;
  bool dirty_ = false;
};

}  // namespace notavo
