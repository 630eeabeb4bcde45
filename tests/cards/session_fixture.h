/*
 * Gives each card-file session test a fresh temporary folder to use as the program directory.
 * Start reads the settings there and opens the data file. NoDialogs answers the session's dialogs
 * and records what it was shown. One dialogs_ object serves every session a test starts, so its
 * messages and questions pile up across restarts until the test ends.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cards/card_file_session.h"

namespace notavo::testing {

namespace fs = std::filesystem;

// Says No to the backup question and answers a changed data file as told.
class NoDialogs : public SessionDialogs {
 public:
  // Declining the backup keeps a start from replacing the data file with its backup.
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void RequestTermination() override {}
  // Each question is kept for the test to inspect, and the same preset answer is given every time.
  ChangedFileAnswer AskAboutChangedFile(const ChangedFileQuestion& question) override {
    changed_file_questions.push_back(question);
    return changed_file_answer;
  }

  // Cancel is the default, so a test must opt in before a changed data file is acted on.
  ChangedFileAnswer changed_file_answer = ChangedFileAnswer::kCancel;
  std::vector<ChangedFileQuestion> changed_file_questions;
  std::vector<std::string> messages;
};

// Turns a thrown std::exception into its text so a test can compare it; any other exception type
// still propagates.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

inline std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class CardFileSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID plus the test name keeps parallel runs and separate tests out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("notavo-session-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything a crashed earlier run left behind under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The trailing slash matters because the session appends file names such as mydata.data directly
  // to this string.
  std::string ProgramDir() const { return folder_.string() + "/"; }
  std::unique_ptr<CardFileSession> Start() {
    auto session = std::make_unique<CardFileSession>(ProgramDir(), dialogs_);
    Settings settings = session->ReadSettingsAtStart();
    settings.Width = 700;  // as the window would report itself
    session->OpenDataFile(settings);
    return session;
  }

  fs::path folder_;
  NoDialogs dialogs_;
};

}  // namespace notavo::testing
