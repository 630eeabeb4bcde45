#pragma once

// Runs notavo-cli as a program in a folder of its own, for the tests of what it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace notavo::cli::test_support {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream content;
  content << input.rdbuf();
  return content.str();
}

inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Bytes from hexadecimal pairs, other characters ignored.
inline std::string Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

class CliTest : public ::testing::Test {
 protected:
  // The folder's real path: the tool names a data file by its real path.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "notavo-cli-XXXXXX").string();
    folder_ = std::filesystem::canonical(::mkdtemp(pattern.data())).string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(std::string_view name) const { return folder_ + "/" + std::string(name); }

  // Runs the tool in the test's folder with the arguments and standard input.
  Outcome Cli(const std::vector<std::string>& arguments, std::string_view input = {}) {
    WriteFile(Path(".stdin"), input);
    const int descriptor = ::open(Path(".stdin").c_str(), O_RDONLY | O_CLOEXEC);
    const pid_t child = Start(arguments, descriptor);
    ::close(descriptor);
    return Finish(child);
  }

  // Starts the tool in the test's folder reading standard input from the
  // descriptor; Finish waits for it.
  pid_t Start(const std::vector<std::string>& arguments, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Path(".stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, Path(".stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    std::vector<char*> argv{const_cast<char*>(NOTAVO_CLI_PATH)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, NOTAVO_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return child;
  }
  Outcome Finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(Path(".stdout")),
            ReadFile(Path(".stderr"))};
  }

  // Runs a shell command line in the test's folder, where "$NOTAVO_CLI" is
  // the tool; its exit status.
  int Shell(const std::string& line) {
    ::setenv("NOTAVO_CLI", NOTAVO_CLI_PATH, 1);
    const int status = std::system(("cd '" + folder_ + "' && " + line).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs a command that must succeed and gives its output.
  std::string Ok(const std::vector<std::string>& arguments, std::string_view input = {}) {
    const Outcome run = Cli(arguments, input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  // Runs a command that must fail with status 1 and gives its message.
  std::string Fails(const std::vector<std::string>& arguments, std::string_view input = {}) {
    const Outcome run = Cli(arguments, input);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out, "");
    return run.err;
  }

  std::string folder_;
};

}  // namespace notavo::cli::test_support
