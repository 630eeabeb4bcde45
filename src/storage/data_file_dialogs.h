#pragma once

#include <string>

namespace notavo {

// The question whether to use the backup file: three lines of text above a
// Yes and a No button, under the caption "Torvane Notavo".
struct BackupQuestion {
  std::string Message;    // what went wrong with the data file
  std::string UseBackup;  // "Would you like to use the backup file %s?"
  std::string NoteOnNo;   // "(If you choose \"No\" the program will close.)"
};

// How the question was left: by one of its buttons, or by its close box.
enum class BackupAnswer { kYes, kNo, kClosed };

// The way out when neither the data file nor its backup can be loaded:
// the problem, then what each answer does.
struct WayOutQuestion {
  std::string Problem;  // "Backup file %s not found." or that it cannot be loaded
  std::string Choices;  // where the damaged file is kept, and what each answer does
  bool CanSalvage = false;  // there is a damaged data file to salvage from
};
enum class WayOutAnswer {
  kSalvage,     // open the cards the damaged file still holds, as a new data file
  kStartEmpty,  // start with no cards
  kClose,       // end the program, changing nothing
};

// What the data file persistence needs from the user interface. The desktop
// window answers with real dialogs; tests and the command-line tool answer
// from a script. Texts are UTF-8, like all text of the engine.
class DataFileDialogs {
 public:
  virtual ~DataFileDialogs() = default;

  // Shows the question modally and waits for the answer.
  virtual BackupAnswer AskUseBackup(const BackupQuestion& question) = 0;

  // Shows the way-out question and waits for the answer. Where nobody can
  // answer (the command line) the program closes, changing nothing.
  virtual WayOutAnswer AskWayOut(const WayOutQuestion& /*question*/) {
    return WayOutAnswer::kClose;
  }

  // Shows the text in a message box with an OK button and waits for it.
  virtual void ShowMessage(const std::string& text) = 0;

  // Asks for the program to end once the current start-up sequence has
  // finished its remaining steps; nothing may be saved or asked on the way out.
  virtual void RequestTermination() = 0;
};

}  // namespace notavo
