/*
 * Holds the body font's name, colour and size as its own state, kept apart from the ribbon boxes.
 * Apply loads that state from the settings, applies it to the editor and shows it in the boxes,
 * and Read writes it back. Every box signal reaches a handler through RunShowingErrors, so an
 * exception, such as the one for a size that is not a number, is shown in an error box over the
 * editor's window. The font and colour boxes are filled under signal blockers, so showing values
 * does not run the handlers.
 */
#include "ui/body_font_controls.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "cards/settings.h"
#include "ui/card_body_editor.h"
#include "ui/color_box.h"
#include "ui/command_errors.h"

namespace notavo {

BodyFontControls::BodyFontControls(QFontComboBox& font, ColorBox& color, QComboBox& size,
                                   CardBodyEditor& body)
    : font_box_(font), color_box_(color), size_box_(size), body_(body) {
  // Turns a member function pointer into a slot that runs it under RunShowingErrors.
  const auto guarded = [this](void (BodyFontControls::*handler)()) {
    return [this, handler] {
      RunShowingErrors(body_.window(), [this, handler] { (this->*handler)(); });
    };
  };
  connect(&font_box_, &QFontComboBox::currentFontChanged, this,
          guarded(&BodyFontControls::comboFontChange));
  // A name typed into the box arrives here when editing finishes, as well as through a pick from
  // the list; applying the same font twice changes nothing.
  connect(font_box_.lineEdit(), &QLineEdit::editingFinished, this,
          guarded(&BodyFontControls::comboFontChange));
  connect(&color_box_, &ColorBox::ColorChanged, this, guarded(&BodyFontControls::comboColorChange));
  // activated fires only on the user's choice, never on setEditText, so ShowInBoxes does not run
  // this handler.
  connect(&size_box_, qOverload<int>(&QComboBox::activated), this,
          guarded(&BodyFontControls::comboSizeChange));
  connect(size_box_.lineEdit(), &QLineEdit::editingFinished, this,
          guarded(&BodyFontControls::comboSizeChange));
}

void BodyFontControls::Apply(const Settings& settings) {
  font_name_ = settings.FontName;
  color_ = settings.FontColor;
  size_ = settings.FontSize;
  ApplyToBody();
  ShowInBoxes();
}

void BodyFontControls::Read(Settings& settings) const {
  settings.FontName = font_name_;
  settings.FontColor = color_;
  settings.FontSize = size_;
}

void BodyFontControls::comboFontChange() {
  font_name_ = FromQString(font_box_.currentText());
  ApplyToBody();
}

void BodyFontControls::comboColorChange() {
  color_ = color_box_.Color();
  ApplyToBody();
}

void BodyFontControls::comboSizeChange() {
  const QString text = size_box_.currentText();
  bool ok = false;
  // The text is trimmed first, so " 12 " is taken as 12; "12.5" and an empty box fail. Zero and
  // negative sizes pass and are stored.
  const int size = text.trimmed().toInt(&ok);
  if (!ok) {
    // The box shows the size in force again before the error goes to RunShowingErrors.
    size_box_.setEditText(QString::number(size_));
    throw Exception(FormatMessage("'%s' is not a valid integer value", {FromQString(text)}));
  }
  size_ = size;
  ApplyToBody();
}

void BodyFontControls::ApplyToBody() {
  // A stored size of 0 or less shows as 10 points, yet Read still writes the stored value.
  body_.setFont(QFont(ToQString(font_name_), size_ > 0 ? size_ : 10));
  QPalette palette = body_.palette();
  palette.setColor(QPalette::Text, ToQColor(color_));
  body_.setPalette(palette);
}

void BodyFontControls::ShowInBoxes() {
  {
    // The box would show an installed substitute; the font keeps its own name.
    const QSignalBlocker quiet(font_box_);
    font_box_.setCurrentFont(QFont(ToQString(font_name_)));
    // Set after setCurrentFont, so the edit shows the stored name even when the box picked another
    // family.
    font_box_.setEditText(ToQString(font_name_));
  }
  const QSignalBlocker quiet(color_box_);
  color_box_.SetColor(color_);
  // The size box needs no blocker: setEditText emits neither activated nor editingFinished.
  size_box_.setEditText(QString::number(size_));
}

}  // namespace notavo
