#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Torvane Notavo");
  QMainWindow window;
  window.setWindowTitle("Torvane Notavo");
  window.resize(900, 600);
  window.show();
  return QApplication::exec();
}
