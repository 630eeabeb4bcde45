// notavo-cli run as a program: what it prints, how it ends, and what it leaves in the files.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../search_cases.h"
#include "cli_fixture.h"
#include "query/search_pattern.h"
#include "storage/data_file_lock.h"

namespace notavo::cli {
namespace {

using test_support::CliTest;
using test_support::Hex;
using test_support::Outcome;
using test_support::ReadFile;
using test_support::WriteFile;

// Puts the content in place of the file in one rename, as a save does.
void ReplaceFile(const std::string& path, std::string_view content) {
  // The temporary file sits in the same folder, so the rename never crosses file systems and a
  // reader sees either the old content or the new, never a mix.
  WriteFile(path + ".new", content);
  std::filesystem::rename(path + ".new", path);
}

// Both ends of a TCP connection on the loopback. Reset, one end makes a read
// at the other fail (ECONNRESET) once the bytes sent before are read: a read
// error in the middle of an input, brought about at will.
struct Connection {
  // Both stay -1 until Connect fills them.
  int reading_end = -1;
  int writing_end = -1;
};

Connection Connect() {
  Connection connection;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A zeroed address has port 0, so bind takes any free port on the loopback.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(::listen(listener, 1), 0);
  // getsockname reads back the port bind chose, so connect can reach the listener.
  EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  connection.reading_end = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The connection completes in the listen backlog, so connect returns before accept is called.
  EXPECT_EQ(::connect(connection.reading_end, reinterpret_cast<sockaddr*>(&address), length), 0);
  // SOCK_CLOEXEC keeps the spawned tool from inheriting the writing end; a copy held in the child
  // would keep the connection open when the test closes its own end, and no reset would be sent.
  connection.writing_end = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  return connection;
}

// The bytes are written first so the reader gets them all before the error.
void SendThenReset(int descriptor, std::string_view bytes) {
  EXPECT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Linger on with a zero timeout makes close send a reset instead of a normal end, so the reader
  // sees ECONNRESET rather than end of file.
  const linger abort_at_close{1, 0};
  ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort_at_close, sizeof abort_at_close);
  ::close(descriptor);
}

// Waits until the process has the file open.
void WaitUntilItOpens(pid_t process, const std::string& path) {
  // On Linux each entry here is a link from a descriptor number to the path of the open file.
  const std::string descriptors = "/proc/" + std::to_string(process) + "/fd";
  // Waiting is bounded so a tool that never reaches the file fails the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code error;
    // The error_code overloads keep a descriptor that closes, or a process that ends, during the
    // scan from throwing; the scan just runs again.
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      // The path is compared exactly with what the kernel reports; the fixture's folder is already
      // a real path, so paths built under it match.
      if (std::filesystem::read_symlink(entry.path(), error) == path) return;
    }
    // Polls every 2 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // FAIL here returns only from this helper; the calling test goes on.
  FAIL() << "the process never opened " << path;
}

// The data file of one card: ID 1, Groceries, body "Milk, bread", created
// 2009-11-20 14:30, status 1.
const std::string kOneCardFile = Hex(
    "54 50 46 30 03 FB 00 01 06 02 49 44 06 07 41 75 74 6F 49 6E 63 02 00 06 02 49 44 06 00 02 0A"
    " 09 08 06 04 44 61 74 61 06 00 06 04 4E 41 4D 45 06 06 53 74 72 69 6E 67 02 32 06 04 4E 41"
    " 4D 45 06 00 02 32 09 08 06 04 44 61 74 61 06 00 06 04 54 45 58 54 06 04 4D 65 6D 6F 02 00"
    " 06 04 54 45 58 54 06 00 02 0A 08 08 06 04 44 61 74 61 06 00 06 0C 44 41 54 45 5F 43 52 45"
    " 41 54 45 44 06 08 44 61 74 65 54 69 6D 65 02 00 06 0C 44 41 54 45 5F 43 52 45 41 54 45 44"
    " 06 00 02 12 09 08 06 04 44 61 74 61 06 00 00 01 00 01 02 04 02 0E 02 01 02 10 02 0B 00 01"
    " 01 02 01 08 02 01 08 06 09 47 72 6F 63 65 72 69 65 73 08 06 0B 4D 69 6C 6B 2C 20 62 72 65"
    " 61 64 08 05 00 A8 AA AA AA 9A C9 9C 0E 40 00 00");


// An empty file is 182 bytes; one add with a set creation time and one edit must then give exactly
// the example bytes, so the written format is checked byte for byte.
TEST_F(CliTest, TheOneCardExampleIsWrittenByteForByte) {
  Ok({"create", "cards.data"});
  EXPECT_EQ(ReadFile(Path("cards.data")).size(), 182u);
  // add prints the new card's ID.
  EXPECT_EQ(Ok({"add", "cards.data", "Groceries", "--created", "2009-11-20T14:30:00"}), "1\n");
  // Kept to show that the backup is the file as it was before the last save.
  const std::string before_edit = ReadFile(Path("cards.data"));
  Ok({"edit", "cards.data", "1", "--body", "Milk, bread"});
  EXPECT_EQ(ReadFile(Path("cards.data")), kOneCardFile);
  // The backup's name takes the data file's name with .backup in place of .data.
  EXPECT_EQ(ReadFile(Path("cards.backup")), before_edit);
  // The saved data file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(Path("cards.data")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(Ok({"check", "cards.data"}), "1 cards\n");
  // The message repeats the file name as it was typed.
  EXPECT_EQ(Fails({"create", "cards.data"}), "The file cards.data already exists.\n");
}

TEST_F(CliTest, CardsAreListedShownAndFound) {
  // The adds name the file by full path and the lists by relative path; both reach the same file.
  WriteFile(Path("cards.data"), kOneCardFile);
  Ok({"add", Path("cards.data"), "Caf\xC3\xA9 Bob", "--body", "line one\nline two\n"});
  // A body file of - reads the body from standard input.
  Ok({"add", Path("cards.data"), "alice", "--body-file", "-"}, "from standard input: milk");
  EXPECT_EQ(Ok({"list", "cards.data"}), "1\tGroceries\n2\tCaf\xC3\xA9 Bob\n3\talice\n");
  EXPECT_EQ(Ok({"show", "cards.data", "2"}), "line one\nline two\n");
  // The search ignores the case of F, matching "Café Bob".
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "F\xC3\xA9 b"}), "2\tCaf\xC3\xA9 Bob\n");
  // MILK finds "Milk, bread" and "milk" alike; card 2's body has neither.
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "MILK", "--in", "contents"}),
            "1\tGroceries\n3\talice\n");
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "MILK", "--in", "names"}), "");
  // B is found in the body "Milk, bread" of card 1 and in the name of card 2.
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "B", "--in", "both"}),
            "1\tGroceries\n2\tCaf\xC3\xA9 Bob\n");
  // A filter takes an expression over the fields ID and NAME, with and, <> and quoted text.
  EXPECT_EQ(Ok({"list", "cards.data", "--filter", "ID >= 2 and NAME <> 'alice'"}),
            "2\tCaf\xC3\xA9 Bob\n");
  // An unfinished expression fails; only the presence of a message is checked.
  EXPECT_NE(Fails({"list", "cards.data", "--filter", "ID >"}), "");
  EXPECT_EQ(Fails({"show", "cards.data", "9"}), "No card has the ID 9.\n");
}

// list --search finds what the window's search box finds: the same table of
// cases is held against both, each text searched among all the cases' bodies.
TEST_F(CliTest, ListSearchFindsTheSharedCases) {
  Ok({"create", "cards.data"});
  // Each case's text becomes the body of "Card i", so in this new file case i has the ID i + 1.
  const std::vector<testing::SearchCase>& cases = testing::SearchCases();
  for (size_t i = 0; i < cases.size(); ++i)
    Ok({"add", "cards.data", "Card " + std::to_string(i), "--body", cases[i].card_text});
  for (size_t i = 0; i < cases.size(); ++i) {
    const testing::SearchCase& c = cases[i];
    SCOPED_TRACE(::testing::PrintToString(c));
    // The window's own matcher, run over every body in ID order, builds the listing the tool must
    // print.
    const SearchPattern search(c.typed);
    std::string found;
    for (size_t k = 0; k < cases.size(); ++k) {
      if (search.FoundIn(cases[k].card_text))
        found += std::to_string(k + 1) + "\tCard " + std::to_string(k) + "\n";
    }
    EXPECT_EQ(Ok({"list", "cards.data", "--search", c.typed, "--in", "contents"}), found);
    // A case with a first hit must find its own card; one without must not.
    EXPECT_EQ(found.find("\tCard " + std::to_string(i) + "\n") != std::string::npos,
              c.first_hit.has_value());
  }
  // One a and 29 further "*a" give 29 stars, one over the limit.
  std::string stars = "a";
  for (int i = 0; i < 29; ++i) stars += "*a";
  EXPECT_EQ(Fails({"list", "cards.data", "--search", stars}),
            "A search text can hold at most 28 stars (*) between its other characters.\n");
}

TEST_F(CliTest, NamesFollowTheNameDialogsRules) {
  WriteFile(Path("cards.data"), kOneCardFile);
  const std::string taken =
      "A card with the name you specified already exists. Specify a different name.\n";
  // Tabs and spaces alone leave no name after trimming.
  EXPECT_EQ(Fails({"add", "cards.data", " \t "}), "You must type a Card Name.\n");
  // The trimmed name collides with the existing Groceries.
  EXPECT_EQ(Fails({"add", "cards.data", "  Groceries  "}), taken);
  EXPECT_EQ(Fails({"add", "cards.data", std::string(50, 'n')}),
            "A card name has at most 49 characters.\n");
  std::string emoji_50;
  // The limit counts characters, not bytes: 50 emoji are 200 bytes in UTF-8 and fail for the same
  // reason as 50 letters.
  for (int i = 0; i < 50; ++i) emoji_50 += "😀";
  EXPECT_EQ(Fails({"add", "cards.data", emoji_50}), "A card name has at most 49 characters.\n");
  // A lone Latin-1 byte for é is not UTF-8.
  EXPECT_EQ(Fails({"add", "cards.data", "Caf\xE9"}), "The card name is not valid UTF-8.\n");
  // The body ends inside a three-byte sequence.
  EXPECT_EQ(Fails({"add", "cards.data", "Tea", "--body", "cut \xE2\x98"}),
            "The card body is not valid UTF-8.\n");
  EXPECT_EQ(ReadFile(Path("cards.data")), kOneCardFile) << "nothing was saved";

  // A name that differs from Groceries only in case is accepted, as card 2.
  EXPECT_EQ(Ok({"add", "cards.data", "  groceries  "}), "2\n");
  // -- ends the options; 49 characters is the longest name accepted.
  EXPECT_EQ(Ok({"add", "cards.data", "--", std::string(49, 'n')}), "3\n");
  // Rename applies the same uniqueness rule against the other cards.
  EXPECT_EQ(Fails({"rename", "cards.data", "2", "Groceries"}), taken);
  // Renaming a card to its own name is allowed.
  Ok({"rename", "cards.data", "1", "Groceries"});
  // Rename trims the new name too.
  Ok({"rename", "cards.data", "2", " Shopping "});
  Ok({"delete", "cards.data", "3"});
  EXPECT_EQ(Ok({"list", "cards.data"}), "1\tGroceries\n2\tShopping\n");
  // The ID freed by the delete is the one the next card gets.
  EXPECT_EQ(Ok({"add", "cards.data", "Next"}), "3\n") << "IDs come from the file after a reload";
}

TEST_F(CliTest, TextOfEveryScriptSurvivesAddShowExportAndImport) {
  Ok({"create", "cards.data"});
  std::string emoji_49;
  for (int i = 0; i < 49; ++i) emoji_49 += "😀";
  // The texts cover Latin, Greek, Cyrillic, CJK and Hangul, combining marks, a Devanagari conjunct
  // and characters beyond the Basic Multilingual Plane; 49 emoji is the longest name allowed.
  const std::pair<std::string, std::string> cards[] = {
      {"Łódź", "Zürich café ✓ Łódź € 😀 日本"},
      {"Ωμέγα", "Ελληνικά\nΚείμενο"},
      {"Пример", "Кириллица"},
      {"日本語のカード", "中文 한국어"},
      {"e\u0301 combining", "a\u0308 \u0915\u094D\u0937"},
      {emoji_49, "𝔘𝔫𝔦𝔠𝔬𝔡𝔢 ∀x∈ℝ"},
  };
  for (const auto& [name, body] : cards) Ok({"add", "cards.data", name, "--body", body});
  std::string listed;
  int id = 1;
  for (const auto& [name, body] : cards) {
    // show prints the body exactly, with no newline added.
    EXPECT_EQ(Ok({"show", "cards.data", std::to_string(id)}), body) << name;
    listed += std::to_string(id++) + "\t" + name + "\n";
  }
  EXPECT_EQ(Ok({"list", "cards.data"}), listed);
  // Case folding goes beyond ASCII: ŁÓD finds Łódź.
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "ŁÓD"}), "1\tŁódź\n");
  EXPECT_EQ(Ok({"list", "cards.data", "--search", "Łód", "--in", "contents"}), "1\tŁódź\n");

  // For each format an export, imported into a fresh file and exported again, must come out byte
  // for byte the same.
  for (const char* format : {"json", "csv"}) {
    SCOPED_TRACE(format);
    const std::string exported = Ok({"export", "cards.data", "--format", format});
    const std::string copy = std::string("copy.") + format;
    WriteFile(Path(copy), exported);
    // The previous pass left copy.data, and create refuses an existing file.
    std::filesystem::remove(Path("copy.data"));
    Ok({"create", "copy.data"});
    Ok({"import", "copy.data", copy});
    EXPECT_EQ(Ok({"export", "copy.data", "--format", format}), exported);
  }
}

TEST_F(CliTest, ExportWritesJsonOrCsvAndImportTakesThemBack) {
  WriteFile(Path("cards.data"), kOneCardFile);
  // Quotes and a comma in the name exercise JSON escaping and CSV quoting; the time has
  // milliseconds and falls on a leap day.
  Ok({"add", "cards.data", "Quote \"q\", comma", "--created", "2024-02-29T08:00:00.250"});
  const std::string json = Ok({"export", "cards.data"});
  // JSON is the default: one object per line, null for a card with no body, and every time with
  // milliseconds.
  EXPECT_EQ(json,
            "[\n"
            "  {\"id\": 1, \"name\": \"Groceries\", \"text\": \"Milk, bread\", \"created\": "
            "\"2009-11-20T14:30:00.000\", \"status\": 1},\n"
            "  {\"id\": 2, \"name\": \"Quote \\\"q\\\", comma\", \"text\": null, \"created\": "
            "\"2024-02-29T08:00:00.250\", \"status\": 0}\n"
            "]\n");
  const std::string csv = Ok({"export", "cards.data", "--format", "csv"});
  // CSV uses a header row and CRLF line ends, doubles quotes inside quoted fields and leaves a
  // missing body empty.
  EXPECT_EQ(csv,
            "id,name,text,created,status\r\n"
            "1,Groceries,\"Milk, bread\",2009-11-20T14:30:00.000,1\r\n"
            "2,\"Quote \"\"q\"\", comma\",,2024-02-29T08:00:00.250,0\r\n");

  for (const auto& [format, exported] : {std::pair{"json", json}, std::pair{"csv", csv}}) {
    SCOPED_TRACE(format);
    std::filesystem::remove(Path("copy.data"));
    Ok({"create", "copy.data"});
    WriteFile(Path("cards.export"), exported);
    // import prints the number of cards it added.
    EXPECT_EQ(Ok({"import", "copy.data", "cards.export", "--format", format}),
              "2 cards imported\n");
    const std::string copied = Ok({"export", "copy.data", "--format", format});
    EXPECT_EQ(copied.find("\"status\": 1"), std::string::npos) << "imported cards are new";
    // Names and bodies survive the round trip in either format.
    EXPECT_EQ(Ok({"list", "copy.data"}), "1\tGroceries\n2\tQuote \"q\", comma\n");
    EXPECT_EQ(Ok({"show", "copy.data", "1"}), "Milk, bread");
  }
}

TEST_F(CliTest, AnImportWithABadCardSavesNothing) {
  WriteFile(Path("cards.data"), kOneCardFile);
  // The cases cover a name repeated inside the import, a name already in the file, a blank or
  // missing name, a bad time, an unknown member, a wrong type, a NUL in a name, a top level that
  // is no array and JSON cut short; card numbers in messages count from 1.
  const std::pair<std::string, std::string> cases[] = {
      {R"([{"name": "New"}, {"name": "New"}])",
       "Card 2 of the import: A card with the name you specified already exists. Specify a "
       "different name.\n"},
      {R"([{"name": "Groceries"}])",
       "Card 1 of the import: A card with the name you specified already exists. Specify a "
       "different name.\n"},
      {R"([{"name": " "}])", "Card 1 of the import: You must type a Card Name.\n"},
      {R"([{"text": "no name"}])", "Card 1 of the import: You must type a Card Name.\n"},
      {R"([{"name": "A", "created": "yesterday"}])",
       "Card 1 of the import: \"created\" is no local time YYYY-MM-DDTHH:MM:SS[.mmm].\n"},
      {R"([{"name": "A", "body": "typo"}])", "Card 1 of the import: unknown member \"body\".\n"},
      {R"([{"name": 5}])", "Card 1 of the import: \"name\" must be a string or null.\n"},
      {R"([{"name": "Alpha\u0000one"}])",
       "Card 1 of the import: A card name cannot hold control characters such as tabs or line "
       "breaks.\n"},
      {R"({"name": "A"})", "The cards to import must be a JSON array of objects.\n"},
      {R"([{"name": "A"})",
       "Invalid JSON at line 1, column 15: a comma or a closing bracket is missing.\n"},
  };
  for (const auto& [source, message] : cases) {
    // The path - reads the import from standard input.
    EXPECT_EQ(Fails({"import", "cards.data", "-"}, source), message) << source;
  }
  EXPECT_EQ(Fails({"import", "cards.data", "-", "--format", "csv"}, "name,size\r\nA,1\r\n"),
            "The CSV header names an unknown column \"size\".\n");
  // A row with fewer fields than the header is refused with both counts.
  EXPECT_EQ(Fails({"import", "cards.data", "-", "--format", "csv"}, "name,text\r\nA\r\n"),
            "Card 1 of the import: it has 1 fields; the header has 2.\n");
  // After every failure the file is unchanged and no backup exists, so no save was even started.
  EXPECT_EQ(ReadFile(Path("cards.data")), kOneCardFile);
  EXPECT_FALSE(std::filesystem::exists(Path("cards.backup")));
}

TEST_F(CliTest, InputIsTakenWholeFromPipesAndFifos) {
  Ok({"create", "cards.data"});
  // /dev/stdin as a path reads the piped text.
  ASSERT_EQ(Shell("printf 'piped body' | \"$NOTAVO_CLI\" add cards.data Piped "
                  "--body-file /dev/stdin > /dev/null"),
            0);
  EXPECT_EQ(Ok({"show", "cards.data", "1"}), "piped body");
  // A FIFO named *.csv: its size says nothing and its extension gives the format.
  ASSERT_EQ(::mkfifo(Path("more.csv").c_str(), 0600), 0);
  // The writer runs in the background because opening a FIFO for writing blocks until the tool
  // opens it for reading.
  ASSERT_EQ(Shell("(printf 'name,text\\r\\nFromFifo,through a fifo\\r\\n' > more.csv &) && "
                  "\"$NOTAVO_CLI\" import cards.data more.csv > /dev/null"),
            0);
  EXPECT_EQ(Ok({"show", "cards.data", "2"}), "through a fifo");
  // A tab in a name is refused.
  EXPECT_EQ(Fails({"add", "cards.data", "Tab\tname"}),
            "A card name cannot hold control characters such as tabs or line breaks.\n");
}

// A read error must not pass for the end of the input, nor a folder for a
// file: the command fails with the system's reason and saves nothing.
TEST_F(CliTest, InputThatCannotBeReadWholeIsRefusedAndNothingIsSaved) {
  WriteFile(Path("cards.data"), kOneCardFile);
  std::filesystem::create_directory(Path("folder"));
  // The reason after the file name is the system's text for the error.
  const std::string is_a_folder = "Cannot open file \"" + Path("folder") + "\". Is a directory\n";
  EXPECT_EQ(Fails({"edit", "cards.data", "1", "--body-file", "folder"}), is_a_folder);
  EXPECT_EQ(Fails({"add", "cards.data", "Ann", "--body-file", "folder"}), is_a_folder);
  EXPECT_EQ(Fails({"import", "cards.data", "folder", "--format", "json"}), is_a_folder);
  // A folder opened as standard input fails on the first read.
  const int folder = ::open(Path("folder").c_str(), O_RDONLY | O_CLOEXEC);
  const Outcome from_a_folder =
      Finish(Start({"edit", "cards.data", "1", "--body-file", "-"}, folder));
  ::close(folder);
  EXPECT_EQ(from_a_folder.status, 1);
  // The first line is the tool's own, the second the system's reason.
  EXPECT_EQ(from_a_folder.err, "Stream read error\nIs a directory\n");

  std::string records;
  // 300 records make an array far longer than what is sent before the reset.
  for (int card = 1; card <= 300; ++card) {
    records +=
        (card == 1 ? "[" : ", ") + std::string(R"({"name": "Card )") + std::to_string(card) + "\"}";
  }
  records += "]";
  // Each input is valid as far as it goes: the cut import holds 50 whole records, which must not
  // be taken as a complete import.
  const std::pair<std::vector<std::string>, std::string> cut_inputs[] = {
      {{"edit", "cards.data", "1", "--body-file", "-"}, std::string(1000, 'b')},
      {{"add", "cards.data", "Ann", "--body-file", "-"}, std::string(1000, 'b')},
      {{"import", "cards.data", "-"}, records.substr(0, records.find("Card 51"))},
      // The fault comes before the read error, which is still the one told.
      {{"import", "cards.data", "-"}, "[x" + std::string(size_t{200} << 10, ' ')}};
  for (const auto& [arguments, sent] : cut_inputs) {
    SCOPED_TRACE(arguments[0]);
    // Each case needs a fresh connection, since the reset ends it.
    const Connection connection = Connect();
    const pid_t child = Start(arguments, connection.reading_end);
    ::close(connection.reading_end);
    SendThenReset(connection.writing_end, sent);
    const Outcome run = Finish(child);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Stream read error\nConnection reset by peer\n");
  }
  // No cut input led to a save.
  EXPECT_EQ(ReadFile(Path("cards.data")), kOneCardFile);
  EXPECT_FALSE(std::filesystem::exists(Path("cards.backup")));
}

// A damaged file, an odd file name or an import must not send the terminal
// commands: their control characters are written out in messages.
TEST_F(CliTest, MessagesWriteControlCharactersOut) {
  std::string damaged = kOneCardFile;
  // The replacement has the same four bytes as the type name, so everything after it stays in
  // place.
  damaged.replace(damaged.find("Memo"), 4, "\x1b[2J");
  WriteFile(Path("damaged.data"), damaged);
  // ESC is written as \x1B with upper-case digits; printable characters are left alone.
  EXPECT_EQ(Fails({"check", "damaged.data"}), "Unknown field type (\\x1B[2J)\n");
  // A newline in a file name is shown as \n.
  EXPECT_EQ(Fails({"check", "new\nline.data"}),
            "Cannot open file \"" + Path("new\\nline.data") + "\". No such file or directory\n");
  WriteFile(Path("cards.data"), kOneCardFile);
  EXPECT_EQ(Fails({"import", "cards.data", "-"}, R"([{"\u001b[2J": 1}])"),
            "Card 1 of the import: unknown member \"\\x1B[2J\".\n");
  EXPECT_EQ(Fails({"import", "cards.data", "-", "--format", "csv"}, "name,\x1b\r\n"),
            "The CSV header names an unknown column \"\\x1B\".\n");
}

// Names from files written before control characters were refused.
TEST_F(CliTest, ListWritesControlCharactersInNamesOut) {
  std::string file = kOneCardFile;
  // The new name has the same nine bytes as Groceries, so the rest of the file still reads.
  file.replace(file.find("Groceries"), 9, "Gro\tce\nr\x1b");
  WriteFile(Path("cards.data"), file);
  // Only the tab between ID and name is real; the name's own tab, newline and ESC are written out.
  EXPECT_EQ(Ok({"list", "cards.data"}), "1\tGro\\tce\\nr\\x1B\n");
}

// Two writers at the same moment: the second waits for the first, so no
// card is ever lost.
TEST_F(CliTest, ParallelWritersNeverLoseACard) {
  Ok({"create", "cards.data"});
  // Each round starts two adds at once and waits for both; 100 rounds must give 200 cards.
  ASSERT_EQ(Shell("for run in $(seq 100); do "
                  "\"$NOTAVO_CLI\" add cards.data \"A $run\" > /dev/null & "
                  "\"$NOTAVO_CLI\" add cards.data \"B $run\" > /dev/null & wait; done"),
            0);
  EXPECT_EQ(Ok({"check", "cards.data"}), "200 cards\n");
}

// A save replaces the data file in one rename, so reading needs no lock. A
// reader that asked for one would leave a lock file, fail in a folder it
// cannot write and wait for the window.
TEST_F(CliTest, ReadersTakeNoLockAndLeaveNoFile) {
  // A folder of its own lets the test count what the readers leave beside the data file.
  std::filesystem::create_directory(Path("cards"));
  const std::string data_file = Path("cards/cards.data");
  WriteFile(data_file, kOneCardFile);
  const std::vector<std::vector<std::string>> readers = {
      {"check", data_file},
      {"list", data_file},
      {"list", data_file, "--search", "milk", "--in", "contents"},
      {"show", data_file, "1"},
      {"export", data_file},
      {"export", data_file, "--format", "csv"}};
  for (const auto& reader : readers) EXPECT_NE(Ok(reader), "") << reader[0];
  // One entry: the data file alone, with no lock, backup or history file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("cards")), {}), 1);
  {
    // Holding the lock as the window does, with a zero wait, must not stop any reader.
    const DataFileLock window(data_file, std::chrono::seconds(0));
    for (const auto& reader : readers)
      EXPECT_NE(Ok(reader), "") << reader[0] << " beside the window";
  }
  // Root writes in any folder: there the missing lock file above tells.
  if (::geteuid() != 0) {
    ::chmod(Path("cards").c_str(), 0555);
    // In a folder that cannot be written, readers still succeed.
    for (const auto& reader : readers) EXPECT_NE(Ok(reader), "") << reader[0] << " read-only";
    ::chmod(Path("cards").c_str(), 0755);
  }
}

// Each command that changes the file reads it only under the lock: a save
// that another copy makes while the command waits is part of what the
// command saves, never undone by it. Create checks under the lock that the
// file is still not there.
TEST_F(CliTest, EveryWriterReadsTheFileOnlyUnderTheLock) {
  const std::string data_file = Path("cards.data");
  WriteFile(data_file, kOneCardFile);
  // This save, with its second card "Saved meanwhile", is the one another copy makes while each
  // writer waits.
  Ok({"add", "cards.data", "Saved meanwhile"});
  const std::string saved_meanwhile = ReadFile(data_file);
  WriteFile(Path("import.json"), R"([{"name": "Imported"}])");
  // /dev/null as standard input means no writer waits for input.
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::vector<std::vector<std::string>> writers = {
      {"add", "cards.data", "Ann"},
      {"edit", "cards.data", "1", "--body", "new body"},
      {"rename", "cards.data", "1", "Bob"},
      {"delete", "cards.data", "1"},
      {"import", "cards.data", "import.json"},
      {"create", "new.data"}};
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer[0]);
    const std::string written = Path(writer[1]);
    std::filesystem::remove(written);
    // Each case starts from the one-card file, or from no file for create.
    if (writer[0] != "create") WriteFile(written, kOneCardFile);
    // Held through a pointer so the lock can be released at a chosen moment.
    auto window = std::make_unique<DataFileLock>(written, std::chrono::seconds(0));
    const pid_t child = Start(writer, no_input);
    // Once the tool has the lock file open it is waiting for the lock, and the save below lands
    // meanwhile.
    WaitUntilItOpens(child, LockPathFor(written));
    ReplaceFile(written, saved_meanwhile);
    // Releasing the lock lets the waiting tool go on.
    window.reset();
    const Outcome run = Finish(child);
    if (writer[0] == "create") {
      EXPECT_EQ(run.err, "The file new.data already exists.\n");
      // create must find the file there now and leave it as it is.
      EXPECT_EQ(ReadFile(written), saved_meanwhile);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      // The card saved meanwhile must still be in the file after the writer's own save.
      EXPECT_NE(Ok({"list", writer[1]}).find("\tSaved meanwhile\n"), std::string::npos);
    }
  }
  ::close(no_input);
}

// A save through a link replaces the file it points to: link and target
// share one lock and one backup.
TEST_F(CliTest, OneFileUnderTwoPathsNeverLosesACard) {
  std::filesystem::create_directory(Path("real"));
  Ok({"create", "real/cards.data"});
  // A relative target is resolved from the link's own folder.
  std::filesystem::create_symlink("real/cards.data", Path("alias.data"));
  // Each round adds one card through the link and one through the target at once; if either add
  // fails, the loop ends with status 1.
  ASSERT_EQ(Shell("for run in $(seq 50); do "
                  "\"$NOTAVO_CLI\" add alias.data \"L $run\" > /dev/null & link=$!; "
                  "\"$NOTAVO_CLI\" add real/cards.data \"T $run\" > /dev/null & target=$!; "
                  "wait $link && wait $target || exit 1; done"),
            0);
  EXPECT_EQ(Ok({"check", "alias.data"}), "100 cards\n");
  // The saves replaced the target, so the link is still a link.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("alias.data")));
  EXPECT_TRUE(std::filesystem::exists(Path("real/cards.backup")));
  // Backup and lock are made beside the target only.
  for (const char* beside_the_link : {"alias.backup", "alias.data.lock"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(beside_the_link))) << beside_the_link;
  }
}

TEST_F(CliTest, AWriterIsRefusedWhileTheWindowHoldsTheFile) {
  Ok({"create", "cards.data"});
  const std::string before = ReadFile(Path("cards.data"));
  // A zero wait takes the lock at once; the add must then be refused.
  const DataFileLock window(Path("cards.data"), std::chrono::seconds(0));
  EXPECT_EQ(Fails({"add", "cards.data", "Anna"}),
            Path("cards.data") + " is in use by another Torvane Notavo\n");
  // The refused add changed nothing.
  EXPECT_EQ(ReadFile(Path("cards.data")), before);
}

TEST_F(CliTest, SalvageKeepsTheCardsReadBeforeTheDamage) {
  Ok({"create", "cards.data"});
  for (const char* name : {"Ann", "Bob", "Cyd"}) Ok({"add", "cards.data", name});
  const std::string file = ReadFile(Path("cards.data"));
  // The copy ends just before the third card's name, so two cards are whole.
  WriteFile(Path("cut.data"), file.substr(0, file.find("Cyd")));
  EXPECT_EQ(Fails({"check", "cut.data"}), "Stream read error\n");
  // salvage writes what it read, prints the count and then the reason the read stopped, and still
  // succeeds.
  EXPECT_EQ(Ok({"salvage", "cut.data", "saved.data"}), "2 cards salvaged\nStream read error\n");
  EXPECT_EQ(Ok({"list", "saved.data"}), "1\tAnn\n2\tBob\n");
  EXPECT_EQ(Ok({"salvage", "cards.data", "all.data"}), "3 cards salvaged\n");

  // A file this short holds no field at all, so there is nothing to salvage.
  WriteFile(Path("garbage.data"), "TPF0\x01\x06");
  EXPECT_EQ(Fails({"salvage", "garbage.data", "nothing.data"}),
            "There must be at least one field\n");
  // salvage refuses an output file that already exists.
  EXPECT_EQ(Fails({"salvage", "cut.data", "saved.data"}), "The file saved.data already exists.\n");
  // The failed salvage created no output file.
  EXPECT_FALSE(std::filesystem::exists(Path("nothing.data")));
}

TEST_F(CliTest, LoadFailuresPrintTheSystemsMessage) {
  EXPECT_EQ(Fails({"check", "missing.data"}),
            "Cannot open file \"" + Path("missing.data") + "\". No such file or directory\n");
  WriteFile(Path("bad.data"), "NOT A CARD FILE");
  EXPECT_EQ(Fails({"list", "bad.data"}), "Invalid stream format\n");
  // A writer fails on the same damaged file and leaves it untouched.
  EXPECT_EQ(Fails({"add", "bad.data", "Ann"}), "Invalid stream format\n");
  EXPECT_EQ(ReadFile(Path("bad.data")), "NOT A CARD FILE");
}

// Fields of the text listings after the version number and the time.
std::vector<std::string> ListedFields(const std::string& listing) {
  // Each line becomes its first field and its fields after the second, joined with |.
  std::vector<std::string> fields;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream parts(line);
    std::string part;
    std::getline(parts, part, '\t');
    std::string kept = part;
    std::getline(parts, part, '\t');  // the time, which differs from run to run
    while (std::getline(parts, part, '\t')) kept += "|" + part;
    fields.push_back(kept);
  }
  return fields;
}

TEST_F(CliTest, EditsRenamesAndDeletionsAreKeptAndRestored) {
  Ok({"create", "cards.data"});
  Ok({"add", "cards.data", "Alpha", "--body", "one"});
  Ok({"add", "cards.data", "Beta", "--body", "first line\nsecond"});
  const std::string data_without_history = ReadFile(Path("cards.data"));
  Ok({"edit", "cards.data", "1", "--body", "two"});
  // The same body again adds no version, so card 1's history holds one edit and one rename.
  Ok({"edit", "cards.data", "1", "--body", "two"});  // replaces nothing
  Ok({"rename", "cards.data", "1", "Aleph"});
  Ok({"delete", "cards.data", "2"});
  // The history file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(Path("cards.data.history")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Newest first: version 2 is the rename, version 1 the edit, each with the name the card had
  // before.
  EXPECT_EQ(ListedFields(Ok({"history", "cards.data", "1"})),
            (std::vector<std::string>{"2|renamed|3|Alpha", "1|edited|3|Alpha"}));
  // The deleted listing shows the version, the card's ID, its name and its body's first line.
  EXPECT_EQ(ListedFields(Ok({"history", "cards.data", "--deleted"})),
            (std::vector<std::string>{"3|2|Beta|first line"}));
  const std::string json = Ok({"history", "cards.data", "--deleted", "--format", "json"});
  EXPECT_NE(json.find(R"("version": 3, "id": 2, "name": "Beta", "change": "deleted")"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("first_line": "first line")"), std::string::npos) << json;
  // An ID with no history prints nothing and still succeeds.
  EXPECT_EQ(Ok({"history", "cards.data", "7"}), "");

  // Restoring version 1, the edit, gives card 1 its old body back and prints the card's ID.
  EXPECT_EQ(Ok({"restore", "cards.data", "1"}), "1\n");
  EXPECT_EQ(Ok({"show", "cards.data", "1"}), "one");
  // Restoring version 2, the rename, gives card 1 its old name back.
  EXPECT_EQ(Ok({"restore", "cards.data", "2"}), "1\n");
  // Beta's ID is free again after its deletion and goes to the next new card.
  Ok({"add", "cards.data", "Delta", "--body", "not Beta"});
  EXPECT_EQ(Ok({"history", "cards.data", "2"}), "") << "Delta's own history, not Beta's";
  // ID 2 now belongs to Delta, so restoring the deletion of Beta makes a new card, ID 3.
  EXPECT_EQ(Ok({"restore", "cards.data", "3", "--format", "json"}),
            "{\"id\": 3, \"name\": \"Beta\", \"restored\": \"new card\"}\n");
  // Restoring it again finds Beta taken and adds " (restored)" to the name.
  EXPECT_EQ(Ok({"restore", "cards.data", "3"}), "4\n");
  EXPECT_EQ(Ok({"list", "cards.data"}),
            "1\tAlpha\n2\tDelta\n3\tBeta\n4\tBeta (restored)\n");
  EXPECT_EQ(Ok({"show", "cards.data", "4"}), "first line\nsecond");
  EXPECT_EQ(Ok({"show", "cards.data", "2"}), "not Beta");
  // The two restores of card 1 added versions 4 and 5, listed above the old ones.
  EXPECT_EQ(ListedFields(Ok({"history", "cards.data", "1"})),
            (std::vector<std::string>{"5|renamed|3|Aleph", "4|edited|3|Aleph", "2|renamed|3|Alpha",
                                      "1|edited|3|Alpha"}));
  // An unknown version fails with a message that starts with its number.
  EXPECT_EQ(Fails({"restore", "cards.data", "99"}).find("No version 99"), 0u);

  // A save whose versions cannot be kept fails before the data file is
  // replaced; once it can, the data file comes out the same.
  std::filesystem::remove(Path("cards.data.history"));
  // Back to the file as it was before any edit, with no history beside it.
  WriteFile(Path("cards.data"), data_without_history);
  Ok({"edit", "cards.data", "1", "--body", "two"});
  const std::string with_history = ReadFile(Path("cards.data"));
  // Moves the history aside so the next run starts with none again.
  std::filesystem::rename(Path("cards.data.history"), Path("kept.history"));
  WriteFile(Path("cards.data"), data_without_history);
  // A folder at the history's path makes writing versions fail.
  std::filesystem::create_directory(Path("cards.data.history"));  // no history can be made
  EXPECT_NE(Fails({"edit", "cards.data", "1", "--body", "two"}), "");
  EXPECT_EQ(ReadFile(Path("cards.data")), data_without_history)
      << "a save whose versions cannot be kept replaces nothing";
  std::filesystem::remove(Path("cards.data.history"));
  // With the folder gone the same edit succeeds.
  Ok({"edit", "cards.data", "1", "--body", "two"});
  EXPECT_EQ(ReadFile(Path("cards.data")), with_history);
}

// The window holds the lock while it runs and appends while it saves: the
// unfinished record at the end is not there yet, and no damage.
TEST_F(CliTest, AHistoryListedWhileAnotherCopySavesHasNoTornEnd) {
  Ok({"create", "cards.data"});
  Ok({"add", "cards.data", "Alpha", "--body", "one"});
  Ok({"edit", "cards.data", "1", "--body", "two"});
  // Bytes added after the last whole record, as a save cut short would leave them.
  const std::string unfinished = "NHv1 half a record";
  std::ofstream(Path("cards.data.history"), std::ios::binary | std::ios::app) << unfinished;
  {
    // While the lock is held the tail may be a save in progress: the listing shows only the whole
    // record and, since Ok needs an empty error stream, no warning.
    const DataFileLock window(Path("cards.data"), std::chrono::seconds(0));
    EXPECT_EQ(ListedFields(Ok({"history", "cards.data", "1"})),
              std::vector<std::string>{"1|edited|3|Alpha"});
  }
  // With no lock held, the same listing warns on the error stream with the tail's length and still
  // succeeds.
  const Outcome torn = Cli({"history", "cards.data", "1"});
  EXPECT_EQ(torn.status, 0);
  EXPECT_NE(torn.err.find("ends in an incomplete record (" + std::to_string(unfinished.size())),
            std::string::npos)
      << "with no writer about, it is the torn end of an interrupted save: " << torn.err;
}

TEST_F(CliTest, CommandLinesItDoesNotUnderstandExitWithTwo) {
  // The cases cover no command, an unknown one, missing and extra arguments, a non-numeric or too
  // large ID, edit with no body or two, an impossible date, an option of another command, --in
  // without --search, --search with --filter, unknown values for --in and --format, a missing
  // option value, a history with no ID or both an ID and --deleted, and restore without a version
  // or with a negative one.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "cards.data"},
      {"check"},
      {"check", "a", "b"},
      {"show", "cards.data", "one"},
      {"show", "cards.data", "99999999999"},
      {"edit", "cards.data", "1"},
      {"edit", "cards.data", "1", "--body", "a", "--body-file", "b"},
      {"add", "cards.data", "Ann", "--created", "2009-02-30T00:00:00"},
      {"add", "cards.data", "Ann", "--format", "csv"},
      {"list", "cards.data", "--in", "names"},
      {"list", "cards.data", "--search", "a", "--filter", "ID > 1"},
      {"list", "cards.data", "--search", "a", "--in", "titles"},
      {"export", "cards.data", "--format", "xml"},
      {"export", "cards.data", "--format"},
      {"history", "cards.data"},
      {"history", "cards.data", "1", "--deleted"},
      {"history", "cards.data", "1", "--format", "csv"},
      {"list", "cards.data", "--deleted"},
      {"restore", "cards.data"},
      {"restore", "cards.data", "-1"},
  };
  for (const auto& arguments : cases) {
    const Outcome run = Cli(arguments);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.err.find("notavo-cli: "), std::string::npos);
    // Every such error prints the program's name and the usage text.
    EXPECT_NE(run.err.find("Usage: notavo-cli COMMAND DATAFILE"), std::string::npos);
  }
  const std::string help = Ok({"--help"});
  for (const char* command : {"create", "check", "list", "show", "add", "edit", "rename", "delete",
                              "export", "import", "salvage", "history", "restore"}) {
    // The help lists each command indented by two spaces and followed by a space.
    EXPECT_NE(help.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace notavo::cli
