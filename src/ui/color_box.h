#pragma once

#include <QColor>
#include <QComboBox>
#include <cstdint>

namespace notavo {

// A colour stored as the settings file keeps it: 00BBGGRR, red in the lowest byte.
using ColorRef = uint32_t;
QColor ToQColor(ColorRef color);
ColorRef FromQColor(const QColor& color);

// comboColor: the 16 named colours, then a custom colour entry that opens the
// colour chooser. A colour set from outside that has no name shows as custom.
class ColorBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ColorBox(QWidget* parent = nullptr);

  ColorRef Color() const { return color_; }
  void SetColor(ColorRef color);

  static constexpr int kNamedColorCount = 16;

 signals:
  void ColorChanged();

 private:
  void OnActivated(int index);
  void ShowCustom(ColorRef color);

  ColorRef color_ = 0;
  int custom_index_ = kNamedColorCount;
};

// The name of a named colour ("Red"), or empty.
QString ColorName(ColorRef color);

}  // namespace notavo
