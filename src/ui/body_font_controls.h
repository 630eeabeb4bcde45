#pragma once

#include <QObject>
#include <cstdint>
#include <string>

class QComboBox;
class QFontComboBox;

namespace notavo {

class CardBodyEditor;
class ColorBox;
struct Settings;

// The ribbon's font, colour and size boxes and the body font they set. A
// change in any box applies to the body at once; a size that is not a whole
// number is refused in the error box and the box shows the size in force.
// The boxes and the editor must outlive this object.
class BodyFontControls : public QObject {
  Q_OBJECT

 public:
  BodyFontControls(QFontComboBox& font, ColorBox& color, QComboBox& size, CardBodyEditor& body);

  // Sets the body font from the settings and shows it in the boxes.
  void Apply(const Settings& settings);
  // Writes the font in force into the settings.
  void Read(Settings& settings) const;

  // The boxes' handlers: each takes its box's value.
  void comboFontChange();
  void comboColorChange();
  void comboSizeChange();

 private:
  void ApplyToBody();
  void ShowInBoxes();

  QFontComboBox& font_box_;
  ColorBox& color_box_;
  QComboBox& size_box_;
  CardBodyEditor& body_;
  std::string font_name_;
  uint32_t color_ = 0;
  int size_ = 10;
};

}  // namespace notavo
