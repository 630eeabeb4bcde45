/*
 * Builds a ribbon out of plain Qt widgets. A Ribbon is a QTabWidget with an application menu
 * button in its top-left corner. Each AddTab page sits in a scroll area that scrolls only
 * sideways, and AddGroup puts framed RibbonGroups into that page's row, left to right. A group
 * lays its buttons in a row above a centred caption: large buttons have text under a 32-pixel
 * icon, and small buttons stack with 16-pixel icons. Buttons take their text, icon and trigger
 * from their QAction and never take focus.
 */
#include "ui/ribbon.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace notavo {

QIcon CommandIcon(const char* theme_name, QStyle::StandardPixmap fallback) {
  // Uses the theme's icon of that name, or the style's standard pixmap when the theme has none.
  return QIcon::fromTheme(theme_name, QApplication::style()->standardIcon(fallback));
}

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  // The caption becomes the accessible name, so a screen reader can announce the group.
  setAccessibleName(caption);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  items_ = new QHBoxLayout;
  items_->setSpacing(2);
  // Stretch factor 1 gives the buttons the spare height, and the caption keeps its natural height
  // at the bottom.
  column->addLayout(items_, 1);
  auto* label = new QLabel(caption, this);
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label);
}

QToolButton* RibbonGroup::AddLargeButton(QAction* action) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setAutoRaise(true);
  // Tab skips ribbon buttons; the commands are reached through their actions.
  button->setFocusPolicy(Qt::NoFocus);
  button->setObjectName(action->objectName());
  // A narrow window clips the ribbon; it never squeezes a caption to "R…e".
  button->setMinimumWidth(button->sizeHint().width());
  items_->addWidget(button);
  return button;
}

void RibbonGroup::AddSmallButtons(std::initializer_list<QAction*> actions) {
  auto* stack = new QVBoxLayout;
  stack->setSpacing(0);
  for (QAction* action : actions) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(action->objectName());
    button->setMinimumWidth(button->sizeHint().width());
    stack->addWidget(button);
  }
  // The stretch under the stack keeps a short stack at the top of the group.
  stack->addStretch();
  items_->addLayout(stack);
}

void RibbonGroup::AddWidget(QWidget* widget) {
  items_->addWidget(widget);
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  // A narrow window clips the groups instead of growing to fit them all.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setMinimumWidth(0);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  tabs_->setFocusPolicy(Qt::NoFocus);
  application_button_ = new QToolButton(this);
  application_button_->setObjectName("dxBarApplicationMenu1");
  application_button_->setIcon(
      CommandIcon("accessories-text-editor", QStyle::SP_FileDialogDetailedView));
  application_button_->setIconSize(QSize(32, 32));
  application_button_->setPopupMode(QToolButton::InstantPopup);
  // Unlike the tabs and the ribbon's buttons, the application button is a Tab stop.
  application_button_->setFocusPolicy(Qt::TabFocus);
  application_menu_ = new QMenu(application_button_);
  application_button_->setMenu(application_menu_);
  tabs_->setCornerWidget(application_button_, Qt::TopLeftCorner);
  layout->addWidget(tabs_);
}

// A window narrower than a tab's groups scrolls them sideways rather than
// squeezing them: squeezed, the buttons' captions ran into each other.
QWidget* Ribbon::AddTab(const QString& caption, const QString& object_name) {
  auto* scroller = new QScrollArea(tabs_);
  scroller->setFrameShape(QFrame::NoFrame);
  // A resizable widget lets the page fill a wide viewport, where the row's stretch takes the spare
  // room. A narrower window scrolls the page instead.
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setFocusPolicy(Qt::NoFocus);
  auto* page = new QWidget(scroller);
  page->setObjectName(object_name);
  page->setAccessibleName(caption);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(1, 2, 1, 2);
  row->setSpacing(3);
  // This stretch must stay the last item of the row, because AddGroup inserts in front of it.
  row->addStretch();
  scroller->setWidget(page);
  tabs_->addTab(scroller, caption);
  return page;
}

RibbonGroup* Ribbon::AddGroup(QWidget* tab, const QString& caption) {
  auto* group = new RibbonGroup(caption, tab);
  // tab must be a page returned by AddTab, whose layout is the QHBoxLayout made there.
  auto* row = static_cast<QHBoxLayout*>(tab->layout());
  // count() - 1 is the trailing stretch. With two groups the count is 3, so the new group goes at
  // index 2, after the others and before the stretch.
  row->insertWidget(row->count() - 1, group);
  return group;
}

}  // namespace notavo
