/*
 * Restores the window's bounds and splitter places from the settings and keeps them for writing
 * back. Apply moves and resizes the window and fits its frame onto the screen. A filter on the
 * window places the splitters on the first Show. A filter on the application fits the window
 * again, queued, after the native window's first exposure. Moving a splitter updates the width and
 * height that Read writes back.
 */
#include "ui/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QWindow>

#include "cards/settings.h"

namespace notavo {

namespace {

QScreen* ScreenUnder(const QRect& bounds) {
  // A window whose centre is off every screen is judged by its top-left corner, and failing that
  // it goes on the primary screen.
  if (QScreen* screen = QGuiApplication::screenAt(bounds.center())) return screen;
  if (QScreen* screen = QGuiApplication::screenAt(bounds.topLeft())) return screen;
  return QGuiApplication::primaryScreen();
}

}  // namespace

WindowPlacement::WindowPlacement(QMainWindow& window, QSplitter& card_area, QSplitter& column)
    : window_(window), card_area_(card_area), column_(column) {
  for (QSplitter* splitter : {&card_area_, &column_})
    connect(splitter, &QSplitter::splitterMoved, this, &WindowPlacement::SplitterMoved);
  window_.installEventFilter(this);
  // The native window's exposure passes only through the application.
  QApplication::instance()->installEventFilter(this);
}

void WindowPlacement::Apply(const Settings& settings) {
  card_list_width_ = settings.CardListWidth;
  search_strip_height_ = settings.SearchStripHeight;
  window_.move(settings.Left, settings.Top);
  window_.resize(settings.Width, settings.Height);
  // The window is fitted before it is maximised, so the normal bounds that return on restoring lie
  // on the screen.
  FitIntoScreen();
  window_.setWindowState(settings.Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

void WindowPlacement::Read(Settings& settings) const {
  settings.Maximized = window_.isMaximized();
  if (!settings.Maximized) {
    // Read back as they are applied (move, resize).
    settings.Left = window_.pos().x();
    settings.Top = window_.pos().y();
    settings.Width = window_.width();
    settings.Height = window_.height();
  }
  settings.CardListWidth = card_list_width_;
  settings.SearchStripHeight = search_strip_height_;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  // A widget's layout is in place, with sizes, by the time it is told it is shown.
  if (watched == &window_ && event->type() == QEvent::Show && !splitters_placed_) PlaceSplitters();
  if (event->type() == QEvent::Expose && watched == window_.windowHandle()) FitOnceFramed();
  return false;
}

void WindowPlacement::FitIntoScreen() {
  QScreen* screen = ScreenUnder(window_.frameGeometry());
  if (screen == nullptr || window_.isMaximized() || window_.isFullScreen()) return;
  const QRect available = screen->availableGeometry();
  const QRect frame = window_.frameGeometry();
  // resize sets the inside, so the frame's extra size is taken off at the end; for example, a 2000
  // by 1300 frame with 2 by 30 of frame, on a 1920 by 1050 free area, becomes 1920 by 1050, a
  // window of 1918 by 1020.
  const QSize frame_extra = frame.size() - window_.size();
  QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
  if (fitted.right() > available.right()) fitted.moveRight(available.right());
  if (fitted.bottom() > available.bottom()) fitted.moveBottom(available.bottom());
  if (fitted.left() < available.left()) fitted.moveLeft(available.left());
  if (fitted.top() < available.top()) fitted.moveTop(available.top());
  if (fitted.topLeft() != frame.topLeft()) window_.move(fitted.topLeft());
  if (fitted.size() != frame.size()) window_.resize(fitted.size() - frame_extra);
}

void WindowPlacement::FitOnceFramed() {
  if (fitted_framed_) return;
  fitted_framed_ = true;
  // Not from inside the exposure: the window manager is still placing the window.
  QMetaObject::invokeMethod(
      this, [this] { FitIntoScreen(); }, Qt::QueuedConnection);
}

void WindowPlacement::PlaceSplitters() {
  splitters_placed_ = true;
  const QList<int> card_area = card_area_.sizes();
  const int card_area_width = card_area.value(0) + card_area.value(1);
  // A saved size of 0, or one not smaller than the splitter's whole, leaves Qt's own split; for
  // example, 900 across with a saved list width of 300 gives 600 and 300.
  if (card_list_width_ > 0 && card_area_width > card_list_width_)
    card_area_.setSizes({card_area_width - card_list_width_, card_list_width_});
  const QList<int> column = column_.sizes();
  const int column_height = column.value(0) + column.value(1);
  if (search_strip_height_ > 0 && column_height > search_strip_height_)
    column_.setSizes({search_strip_height_, column_height - search_strip_height_});
}

void WindowPlacement::SplitterMoved() {
  // Both splitters are read when either moves, so each keeps its last place: the list is the card
  // area's second pane, and the search strip is the column's first.
  card_list_width_ = card_area_.sizes().value(1);
  search_strip_height_ = column_.sizes().value(0);
}

}  // namespace notavo
