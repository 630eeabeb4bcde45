/*
 * Converts between 00BBGGRR colour values and Qt colours, and fills a combo box with sixteen named
 * swatches plus one custom entry at index kNamedColorCount. SetColor is the one path that stores
 * the colour. It selects the matching named row or rewrites the custom row, and emits ColorChanged
 * only when the value differs. OnActivated sends every user pick through it, opening the colour
 * chooser for the custom row.
 */
#include "ui/color_box.h"

#include <QColorDialog>
#include <QPixmap>
#include <array>

namespace notavo {
namespace {

struct NamedColor {
  const char* Name;
  ColorRef Value;
};

// Row order here is the combo's item order, so box index i shows kNamedColors[i]; SetColor relies
// on that when it selects a row.
constexpr std::array<NamedColor, ColorBox::kNamedColorCount> kNamedColors = {{
    {"Black", 0x00000000},
    {"Maroon", 0x00000080},
    {"Green", 0x00008000},
    {"Olive", 0x00008080},
    {"Navy", 0x00800000},
    {"Purple", 0x00800080},
    {"Teal", 0x00808000},
    {"Gray", 0x00808080},
    {"Silver", 0x00C0C0C0},
    {"Red", 0x000000FF},
    {"Lime", 0x0000FF00},
    {"Yellow", 0x0000FFFF},
    {"Blue", 0x00FF0000},
    {"Fuchsia", 0x00FF00FF},
    {"Aqua", 0x00FFFF00},
    {"White", 0x00FFFFFF},
}};

// A 16 by 12 pixel block filled with the colour, used as an item icon.
QIcon Swatch(ColorRef color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(ToQColor(color));
  return QIcon(pixmap);
}

}  // namespace

// Takes bytes from the low end: 0x00FF8040 gives red 0x40 (64), green 0x80 (128) and blue 0xFF
// (255). The top byte is ignored.
QColor ToQColor(ColorRef color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// Each channel is 0 to 255, so the top byte of the result is always zero and alpha is dropped.
ColorRef FromQColor(const QColor& color) {
  return static_cast<ColorRef>(color.red()) | (static_cast<ColorRef>(color.green()) << 8) |
         (static_cast<ColorRef>(color.blue()) << 16);
}

// Matches the whole value exactly; the first matching entry wins.
QString ColorName(ColorRef color) {
  for (const NamedColor& named : kNamedColors) {
    if (named.Value == color) return named.Name;
  }
  return {};
}

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
  for (const NamedColor& named : kNamedColors) {
    addItem(Swatch(named.Value), tr(named.Name), QVariant::fromValue(named.Value));
  }
  // The custom row starts with data 0; ShowCustom replaces its icon, text and data whenever a
  // colour without a name is set.
  addItem(tr("Custom..."), QVariant::fromValue(ColorRef{0}));
  // activated comes only from the user's choice, not from setCurrentIndex, so SetColor's own row
  // changes do not come back here.
  connect(this, qOverload<int>(&QComboBox::activated), this, &ColorBox::OnActivated);
}

void ColorBox::SetColor(ColorRef color) {
  // Compared before the store, so setting the colour already held, as after a cancelled chooser,
  // emits nothing.
  const bool changed = color != color_;
  color_ = color;
  for (int i = 0; i < kNamedColorCount; ++i) {
    if (kNamedColors[static_cast<size_t>(i)].Value == color) {
      setCurrentIndex(i);
      if (changed) emit ColorChanged();
      return;
    }
  }
  // No named entry matched, so the colour goes into the custom row, which is then selected.
  ShowCustom(color);
  if (changed) emit ColorChanged();
}

void ColorBox::ShowCustom(ColorRef color) {
  setItemIcon(custom_index_, Swatch(color));
  setItemText(custom_index_, tr("Custom"));
  setItemData(custom_index_, QVariant::fromValue(color));
  setCurrentIndex(custom_index_);
}

void ColorBox::OnActivated(int index) {
  if (index == custom_index_) {
    // The chooser opens on the current colour; an invalid result means it was cancelled.
    const QColor chosen = QColorDialog::getColor(ToQColor(color_), this);
    if (!chosen.isValid()) {
      // On cancel, re-selects the row of the colour already held, which undoes the combo's move to
      // the custom row, and emits nothing.
      SetColor(color_);
      return;
    }
    SetColor(FromQColor(chosen));
    return;
  }
  SetColor(itemData(index).value<ColorRef>());
}

}  // namespace notavo
