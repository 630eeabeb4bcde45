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

// What the data file persistence needs from the user interface. The desktop
// window answers with real dialogs; tests and the command-line tool answer
// from a script. Texts are UTF-8, like all text of the engine.
class DataFileDialogs {
 public:
  virtual ~DataFileDialogs() = default;

  // Shows the question modally and waits for the answer.
  virtual BackupAnswer AskUseBackup(const BackupQuestion& question) = 0;

  // Shows the text in a message box with an OK button and waits for it.
  virtual void ShowMessage(const std::string& text) = 0;

  // Asks for the program to end once the current start-up sequence has
  // finished its remaining steps; nothing may be saved or asked on the way out.
  virtual void RequestTermination() = 0;
};

}  // namespace notavo
