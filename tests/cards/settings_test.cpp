/*
 * Tests reading and writing the program's settings through ProfileFile: every default for a
 * missing file, lenient parsing of odd values, the history limits, and saves that keep what they
 * do not write. Each fixture test gets its own temporary folder, named from the process ID and the
 * test's name, which SetUp empties and creates and TearDown removes. The tests compare raw file
 * bytes, so WriteFile and ReadFile use binary mode and keep carriage returns as they are. Smaller
 * tests pin the integer, colour and length rules of profile values and the exception a failed save
 * throws.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cards/profile_file.h"
#include "cards/settings.h"
#include "table/errors.h"

namespace notavo {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps two runs apart, and the test's name keeps the tests of one run apart.
    folder = std::filesystem::temp_directory_path() /
             ("notavo-settings-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first means leftovers from a run that never reached TearDown cannot change what
    // ReadSettings finds.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "notavo.config").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The stream is a temporary, so it is closed and flushed when the statement ends, and the next
  // read sees the whole text.
  void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string ReadFile() {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  std::filesystem::path folder;
  std::string path;
};

TEST_F(SettingsFileTest, AMissingFileGivesEveryDefault) {
  // Nothing exists at the path; the second argument is put as given in front of the default data
  // and help file names, so it carries its own trailing slash.
  const Settings settings = ReadSettings(ProfileFile(path), "/opt/notavo/");
  EXPECT_EQ(settings.Top, 100);
  EXPECT_EQ(settings.Left, 100);
  EXPECT_EQ(settings.Width, 644);
  EXPECT_EQ(settings.Height, 579);
  EXPECT_FALSE(settings.Maximized);
  EXPECT_EQ(settings.FontName, "MS Sans Serif");
  EXPECT_EQ(settings.FontColor, 0u);
  EXPECT_EQ(settings.FontSize, 10);
  EXPECT_EQ(settings.DataFileName, "/opt/notavo/mydata.data");
  EXPECT_EQ(settings.HelpFileName, "/opt/notavo/notavo.chm");
  EXPECT_EQ(settings.History, HistoryLimits());
}

TEST_F(SettingsFileTest, TheHistorysLimitsAreReadAndWrittenBackOnlyWhenChanged) {
  // kept_days is below zero, and minimum_mib is in mebibytes, so 1 becomes 1 << 20 = 1048576
  // bytes; no size factor is given, so SizeFactor reads as 2.
  WriteFile("[history]\nkept_versions=10\nkept_days=-3\ndeleted_days=30\nminimum_mib=1\n");
  Settings settings = ReadSettings(ProfileFile(path), "/p/");
  EXPECT_EQ(settings.History.KeptVersions, 10);
  EXPECT_EQ(settings.History.KeptDays, 0) << "a negative number keeps none";
  EXPECT_EQ(settings.History.DeletedDays, 30);
  EXPECT_EQ(settings.History.SizeFactor, 2);
  EXPECT_EQ(settings.History.MinimumBytes, 1 << 20);

  // A fresh ProfileFile on a removed path starts empty, so the saved text holds only what
  // WriteSettings adds.
  std::filesystem::remove(path);
  ProfileFile file(path);
  settings.History = HistoryLimits();
  WriteSettings(file, settings);
  file.Save();
  // Limits equal to the defaults write no history section at all.
  EXPECT_EQ(ReadFile().find("[history]"), std::string::npos);
  // A single limit that differs is enough for the section to be written and read back.
  settings.History.KeptVersions = 7;
  WriteSettings(file, settings);
  file.Save();
  EXPECT_EQ(ReadSettings(ProfileFile(path), "/p/").History.KeptVersions, 7);
}

TEST_F(SettingsFileTest, OddValuesFallBackOrAreRead) {
  // Each key tries one rule: an upper-case section name, CRLF line ends, spaces around key and
  // value, a word and an empty value where numbers belong, 2 as a flag, a quoted name, bad hex
  // digits for the colour and an upper-case 0X prefix.
  WriteFile(
      "[FORM]\r\ntop=0x20\r\nLeft = -7 \r\nwidth=wide\r\nheight=\r\nmaximized=2\r\n"
      "[font]\nname=\"DejaVu Sans\"\ncolor=zz\nsize=0X0C\n[data]\ndata_file=/data/cards.data\n");
  const Settings settings = ReadSettings(ProfileFile(path), "/p/");
  // 0x20 is read as hexadecimal, 32; the unreadable width and the empty height keep their
  // defaults, while maximized=2 counts as set.
  EXPECT_EQ(settings.Top, 32);
  EXPECT_EQ(settings.Left, -7);
  EXPECT_EQ(settings.Width, 644);
  EXPECT_EQ(settings.Height, 579);
  EXPECT_TRUE(settings.Maximized);
  EXPECT_EQ(settings.FontName, "DejaVu Sans");
  EXPECT_EQ(settings.FontColor, 0u) << "an unreadable colour falls back to black";
  EXPECT_EQ(settings.FontSize, 12);
  EXPECT_EQ(settings.DataFileName, "/data/cards.data");
}

TEST(ProfileValues, AreReadUpTo2047Characters) {
  // This constructor takes the file's text directly, so nothing is read from disk.
  const ProfileFile file("/x", "[data]\ndata_file=" + std::string(3000, 'p') + "\n");
  EXPECT_EQ(file.ReadString("data", "data_file", "").size(), 2047u);
}

TEST(ProfileIntegers, FollowTheFileEncoding) {
  // Values are 32 bits wide: 0xFFFFFFFF wraps to -1, while 99999999999 is beyond the range and
  // refused; a bare prefix, a fraction, a leading letter and an empty text are refused too, and
  // outer spaces are ignored.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12},
      {"-3", -3},
      {"0x20", 32},
      {"0XfF", 255},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"x1", std::nullopt},
      {"99999999999", std::nullopt},
      {"0xFFFFFFFF", -1},
      {" 7 ", 7},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseProfileInteger(text), expected) << text;
}

TEST(ProfileColors, AreEightUpperCaseHexDigits) {
  // Formatting pads to eight upper-case digits; parsing takes either case and fewer digits, but
  // refuses an empty text, a 0x prefix and a ninth digit.
  EXPECT_EQ(FormatColor(0x000000FF), "000000FF");
  EXPECT_EQ(FormatColor(0), "00000000");
  EXPECT_EQ(ParseColor("000000ff"), 0xFFu);
  EXPECT_EQ(ParseColor("FF"), 0xFFu);
  EXPECT_EQ(ParseColor(""), std::nullopt);
  EXPECT_EQ(ParseColor("0x12"), std::nullopt);
  EXPECT_EQ(ParseColor("123456789"), std::nullopt);
}

TEST_F(SettingsFileTest, WritingKeepsWhatItDoesNotWriteAndSkipsBoundsWhenMaximised) {
  // The file holds a comment, a key Settings does not know and a whole other section, all of which
  // the save must keep.
  WriteFile(
      "; kept comment\n[form]\ntop=5\nleft=6\nwidth=700\nheight=500\nextra=yes\n\n[other]\nk=v\n");
  ProfileFile file(path);
  Settings settings = ReadSettings(file, "/p/");
  // With Maximized set, the changed Top is not written: the expected text still has top=5.
  settings.Maximized = true;
  settings.Top = 1;
  settings.FontColor = 0x000000FF;
  settings.FontSize = 72;
  WriteSettings(file, settings);
  file.Save();
  const std::string text = ReadFile();
  // Known keys are rewritten in place, and new ones, here maximized, go at the end of their
  // section; missing sections follow in the order font, data, help, place, each after a blank
  // line, and default limits add no history section.
  EXPECT_EQ(
      text,
      "; kept comment\n[form]\ntop=5\nleft=6\nwidth=700\nheight=500\nextra=yes\nmaximized=1\n\n"
      "[other]\nk=v\n\n[font]\nname=MS Sans Serif\ncolor=000000FF\nsize=72\n\n[data]\n"
      "data_file=/p/mydata.data\n\n[help]\nhelp_file=/p/notavo.chm\n\n"
      "[place]\ncurrent_card=0\nlook_in=names\n");
  struct stat status {};
  // The saved file must be readable and writable by its owner only.
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsReported) {
  // The path lies in a folder that does not exist, so the file cannot be created.
  const std::string unwritable = (folder / "missing-folder" / "notavo.config").string();
  ProfileFile file(unwritable);
  // Write sits outside the try block, so it must not throw; the failure is expected from Save.
  file.Write("form", "top", "1");
  try {
    file.Save();
    FAIL();
  } catch (const Exception& error) {
    // The message names the full path the save was aimed at.
    EXPECT_EQ(error.Message(), "Unable to write to " + unwritable);
  }
}

}  // namespace
}  // namespace notavo
