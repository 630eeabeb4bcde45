#pragma once

#include <QFrame>
#include <QIcon>
#include <QStyle>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QTabWidget;
class QToolButton;

namespace notavo {

// A group of a ribbon tab: its items side by side, its caption below them.
class RibbonGroup : public QFrame {
  Q_OBJECT

 public:
  RibbonGroup(const QString& caption, QWidget* parent);

  // A button with a 32 by 32 picture above its caption.
  QToolButton* AddLargeButton(QAction* action);
  // Buttons with 16 by 16 pictures beside their captions, stacked in one column.
  void AddSmallButtons(std::initializer_list<QAction*> actions);
  void AddWidget(QWidget* widget);

 private:
  QHBoxLayout* items_;
};

// The ribbon: an application button with its menu at the top left, then
// tabs holding groups of commands.
class Ribbon : public QWidget {
  Q_OBJECT

 public:
  explicit Ribbon(QWidget* parent);

  QMenu* ApplicationMenu() const { return application_menu_; }
  QToolButton* ApplicationButton() const { return application_button_; }
  QTabWidget* Tabs() const { return tabs_; }
  QWidget* AddTab(const QString& caption, const QString& object_name);
  RibbonGroup* AddGroup(QWidget* tab, const QString& caption);

  static constexpr int kHeight = 126;

 private:
  QToolButton* application_button_;
  QMenu* application_menu_;
  QTabWidget* tabs_;
};

// A picture from the desktop's icon theme, or the style's own when the theme has none.
QIcon CommandIcon(const char* theme_name, QStyle::StandardPixmap fallback);

}  // namespace notavo
