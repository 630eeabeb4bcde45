#pragma once

#include <QObject>

class QMainWindow;
class QSplitter;

namespace notavo {

struct Settings;

// Where the window and its splitters stand, between the settings and the
// screen. Saved bounds may come from a larger screen, another scale factor or
// a screen no longer there: the window, frame included, is made to fit the
// screen's free area and slid onto it, again once the window manager has
// framed it (before the first showing the frame is unknown). The splitters
// take their saved places once the window has its size. The window and the
// splitters must outlive this object.
class WindowPlacement : public QObject {
  Q_OBJECT

 public:
  // card_area holds the body and the card list; column the search strip
  // above the body.
  WindowPlacement(QMainWindow& window, QSplitter& card_area, QSplitter& column);

  // Places the window as the settings say.
  void Apply(const Settings& settings);
  // Writes the window's place into the settings: the bounds only while not
  // maximised, so that they survive a round trip through the settings file.
  void Read(Settings& settings) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitIntoScreen();
  void FitOnceFramed();
  void PlaceSplitters();
  void SplitterMoved();

  QMainWindow& window_;
  QSplitter& card_area_;
  QSplitter& column_;
  int card_list_width_ = 0;
  int search_strip_height_ = 0;
  bool splitters_placed_ = false;
  bool fitted_framed_ = false;
};

}  // namespace notavo
