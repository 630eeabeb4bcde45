#include <unistd.h>

#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <memory>
#include <optional>
#include <string>

#include "app/cards_left_behind.h"
#include "app/private_folder.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "storage/file_helpers.h"
#include "table/errors.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/notavo_application.h"
#include "ui/text_edge.h"

namespace {

// Cards the program's folder holds would otherwise be left behind without a
// word, and the window would open empty.
void OfferToTakeCardsAlong(const std::string& program_dir, const std::string& user_dir) {
  const std::optional<std::string> cards = notavo::CardsLeftBehind(program_dir, user_dir);
  if (!cards) return;
  if (!notavo::AskYesNo(nullptr, notavo::ToQString(
                                     notavo::TakeCardsAlongQuestion(program_dir, user_dir)))) {
    return;
  }
  try {
    notavo::TakeCardsAlong(*cards, user_dir);
  } catch (const std::exception& error) {
    notavo::ShowError(nullptr, notavo::ToQString(error.what()));
  }
}

// The folder of the settings file and the default data file: the program's
// own, or the per-user data folder when the program's cannot be written (an
// installed copy). The cards are nobody else's business, so a data folder
// made here is the user's alone.
std::string ProgramFolder() {
  const std::string program_dir = notavo::ProgramDir();
  if (::access(program_dir.c_str(), W_OK) == 0) return program_dir;
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  notavo::ReadyPrivateDataFolder(QFile::encodeName(folder).toStdString());
  const std::string user_dir = QFile::encodeName(QDir(folder).absolutePath()).toStdString() + "/";
  OfferToTakeCardsAlong(program_dir, user_dir);
  return user_dir;
}

void BringToFront(QWidget& widget) {
  widget.setWindowState((widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  widget.show();
  widget.raise();
  widget.activateWindow();
}

// Before the main window exists the user can only be looking at a start-up
// question, such as what to do about a missing data file.
void BringStartUpQuestionToFront() {
  if (QWidget* question = QApplication::activeModalWidget()) BringToFront(*question);
}

}  // namespace

int main(int argc, char* argv[]) {
  notavo::NotavoApplication application(argc, argv);
  // Claimed before start-up reads or writes any file, and held until the
  // end, so that a second start can never run beside this one.
  notavo::SingleInstance guard;
  if (guard.Claim() == notavo::SingleInstance::Role::kLaterStart) return 0;
  guard.OnActivation(BringStartUpQuestionToFront);
  QApplication::setWindowIcon(QIcon::fromTheme("notavo", QIcon(":/notavo.png")));
  notavo::SetApplicationErrorHandler([](const std::exception& error) {
    notavo::ShowError(QApplication::activeWindow(), notavo::ToQString(error.what()));
  });

  // Start-up reports its own errors and the window still opens; only a
  // window that could not be built at all ends the program here, after
  // saying why.
  std::unique_ptr<notavo::TfrmMain> window;
  try {
    window = std::make_unique<notavo::TfrmMain>(ProgramFolder());
  } catch (...) {
    notavo::ShowUnhandledError(std::current_exception());
    return 0;
  }
  if (window->TerminationRequested()) return 0;
  // The window is on the screen before the data file is read; a start-up
  // that ends the program (a question answered so) ends it from there.
  QObject::connect(window.get(), &notavo::TfrmMain::CardsOpened, &application, [&window] {
    if (window->TerminationRequested()) QCoreApplication::exit(0);
  });
  guard.OnActivation([&window] { BringToFront(*window); });
  // A shutdown, a logout or a kill keeps what was typed: the recovery file
  // brings it back at the next start.
  notavo::QuitSignals quit_signals;
  QObject::connect(&quit_signals, &notavo::QuitSignals::QuitRequested, window.get(),
                   &notavo::TfrmMain::EndKeepingUnsavedChanges);
  QObject::connect(&application, &QGuiApplication::commitDataRequest, window.get(),
                   &notavo::TfrmMain::KeepUnsavedChanges);
  window->show();
  QApplication::exec();
  return 0;
}
