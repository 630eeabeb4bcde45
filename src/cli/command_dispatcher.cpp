#include "cli/command_dispatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <unordered_set>

#include "cards/card_commands.h"
#include "cards/card_name.h"
#include "cards/card_table.h"
#include "cards/replaced_versions.h"
#include "cards/version_restore.h"
#include "cli/json.h"
#include "cli/cli_errors.h"
#include "cli/local_time_text.h"
#include "cli/utf8_text.h"
#include "query/locate_key.h"
#include "storage/binary_stream_format.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"
#include "storage/file_helpers.h"
#include "storage/file_stream.h"
#include "storage/history_file.h"
#include "storage/record_sink.h"
#include "storage/salvage.h"
#include "storage/table_format_io.h"
#include "table/errors.h"
#include "text/character_rules.h"
#include "text/escaped_text.h"

namespace notavo::cli {

namespace {

// The tool never runs the start-up recovery, the only place that asks: were
// it asked, it would decline and report on standard error.
class NoQuestions : public DataFileDialogs {
 public:
  BackupAnswer AskUseBackup(const BackupQuestion& /*question*/) override {
    return BackupAnswer::kNo;
  }
  void ShowMessage(const std::string& text) override { std::cerr << MessageToUtf8(text) << '\n'; }
  void RequestTermination() override {}
};

// A reading command's part in a data file read a card at a time: `prepare`
// sets what the cards must pass, `take` sees each card that passes.
class CardSink final : public RecordSink {
 public:
  using Preparation = std::function<void()>;
  using Visit = std::function<void(TzebRow& row)>;

  CardSink(Preparation prepare, Visit take) : prepare_(std::move(prepare)), take_(std::move(take)) {}
  void Begin(TzebCustomMemTable& /*table*/) override { prepare_(); }
  void Take(TzebCustomMemTable& /*table*/, TzebRow& row) override { take_(row); }

 private:
  Preparation prepare_;
  Visit take_;
};

CommandError NoCardWithId(int32_t id) {
  return CommandError("No card has the ID " + std::to_string(id) + ".");
}

// Long enough for another copy's save of a large card file; the window
// holds the lock for as long as it runs, and is named after this wait.
constexpr std::chrono::seconds kLockPatience{10};

// A data file and its card table, loaded and saved as the program does.
// The file is known by its real path, resolved once: the lock, the save's
// rename, the backup and the sweep of leftovers then concern one file
// whichever path to it was given (a save through a link replaces the file it
// points to, and a backup or lock beside the link would be another's).
// Its saves keep the history within the default limits: the window's
// settings file belongs to the window's folder, which the tool never reads.
class CardFile {
 public:
  explicit CardFile(const std::string& path) : persistence_(*cards_, dialogs_, RealPathOf(path)) {}

  // Reads the data file as it is: a save replaces it in one rename, so no
  // lock is needed to see a whole version, and none is taken, which would
  // create a lock file and wait for the window.
  void Load() {
    cards_->Close();
    LoadFromFileWithFormat(*cards_, persistence_.DataFileName, &persistence_.Format());
  }
  // Takes the data file's lock for the rest of the command, so that no other
  // copy saves between what this command sees and its own save.
  void Lock() { persistence_.HoldLock(kLockPatience); }
  void LoadToChange() {
    Lock();
    Load();
  }
  // Reads the data file as Load does, with the same checks and failures,
  // but a card at a time: the table keeps the file's columns and no card
  // (record_sink.h). A failure of `prepare` or `take` is raised once the
  // file was read whole without one of its own, as if it had been loaded
  // first; `take` reads its card through Field() until it returns.
  void ReadEachCard(CardSink::Preparation prepare, CardSink::Visit take) {
    cards_->Close();
    CardSink sink(std::move(prepare), std::move(take));
    StreamFromFileWithFormat(*cards_, persistence_.DataFileName, persistence_.Format(), sink);
  }
  // `replaced` are the versions of cards this save replaces or deletes,
  // taken before the command changed them; they go to the history.
  void Save(std::vector<CardVersion> replaced = {}) {
    persistence_.SaveDataFile(BackupStep::kBackUpDataFile, std::move(replaced));
  }
  std::string HistoryFileName() const { return HistoryPathFor(persistence_.DataFileName); }

  TzebMemTable& Cards() { return *cards_; }
  CardCommands& Commands() { return commands_; }
  TField& Field(const char* name) { return cards_->FieldByName(name); }

  // Moves to the card with the ID, or fails.
  void GoToCard(int32_t id) {
    if (!commands_.LocateCardById(id)) throw NoCardWithId(id);
  }

  // The names of all cards, compared as they are: letter case counts.
  std::unordered_set<std::string> Names() {
    std::unordered_set<std::string> names;
    for (cards_->First(); !cards_->Eof(); cards_->Next()) names.insert(Field(kCardName).AsString());
    return names;
  }

 private:
  std::unique_ptr<TzebMemTable> cards_ = CreateCardTable();
  CardCommands commands_{*cards_};
  NoQuestions dialogs_;
  DataFilePersistence persistence_;
};

// The name dialog's rules, against a set of the names the cards have.
std::string CheckedCardName(std::string_view typed, const std::string& old_name,
                            const std::unordered_set<std::string>& names) {
  const std::string name = TrimCardName(typed);
  const CardNameProblem problem = CheckCardName(
      name, old_name, [&names](std::string_view taken) { return names.count(std::string(taken)); });
  if (problem != CardNameProblem::kNone) throw CommandError(std::string(CardNameMessage(problem)));
  return name;
}

// The file, or standard input for "-" (through a descriptor of its own).
std::unique_ptr<FileStream> OpenInput(const std::string& path) {
  if (path != "-") return std::make_unique<FileStream>(path, FileStream::Mode::kOpenRead);
  return std::make_unique<FileStream>(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
}

// Reads to the end of the input, whatever its size claims: a pipe, a FIFO
// or /dev/stdin tells none. The input comes whole or not at all: a read
// error raises with the system's reason (FileStream never takes one for the
// end), a folder is refused when opened.
std::string ReadInput(const std::string& path) {
  const std::unique_ptr<FileStream> file = OpenInput(path);
  std::string bytes;
  constexpr size_t kPiece = size_t{1} << 20;
  for (;;) {
    const size_t had = bytes.size();
    bytes.resize(had + kPiece);
    const size_t read = file->Read(bytes.data() + had, kPiece);
    bytes.resize(had + read);
    if (read < kPiece) return bytes;
  }
}

std::optional<std::string> BodyOf(const CommandLine& command) {
  if (command.body) return CheckedUtf8(*command.body, "The card body");
  if (command.body_file) return CheckedUtf8(ReadInput(*command.body_file), "The card body");
  return std::nullopt;
}

bool PathIsTaken(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

void RefuseExisting(const std::string& path) {
  if (PathIsTaken(path)) throw CommandError("The file " + path + " already exists.");
}

// The version replaced, when the card now differs from it (an edit to the
// same body replaces nothing); the card is current.
std::vector<CardVersion> VersionsChanged(const CardVersion& replaced, TzebMemTable& cards) {
  const CardVersion now = VersionOfCurrentCard(cards, replaced.End);
  if (now.Name == replaced.Name && now.Text.value_or("") == replaced.Text.value_or("")) return {};
  return {replaced};
}

std::optional<std::string> TextOrNull(TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsString();
}

std::string Create(const CommandLine& command) {
  RefuseExisting(command.data_file);
  CardFile file(command.data_file);
  file.Lock();
  // Again under the lock: a file another copy created meanwhile is not emptied.
  RefuseExisting(command.data_file);
  file.Save();
  return {};
}

// The reading commands read the file a card at a time. Their output is
// gathered and printed only once the whole file was read: a file found
// damaged at its end prints nothing but the failure.
std::string Check(const CommandLine& command) {
  CardFile file(command.data_file);
  size_t count = 0;
  file.ReadEachCard([] {}, [&count](TzebRow& /*row*/) { ++count; });
  return std::to_string(count) + " cards\n";
}

std::string List(const CommandLine& command) {
  CardFile file(command.data_file);
  TzebMemTable& cards = file.Cards();
  const auto narrow = [&] {
    if (command.search) {
      CardCommands(cards).Search(CheckedUtf8(*command.search, "The search text"),
                                 command.search_field);
    } else if (command.filter) {
      cards.SetFilter(CheckedUtf8(*command.filter, "The filter expression"));
      cards.SetFiltered(true);
    }
  };
  std::string out;
  file.ReadEachCard(narrow, [&](TzebRow& /*row*/) {
    out += file.Field(kCardId).AsString() + '\t' +
           EscapeControlCharacters(file.Field(kCardName).AsString()) + '\n';
  });
  return out;
}

// The first card with the ID, compared as the window's Locate compares it.
std::string Show(const CommandLine& command) {
  CardFile file(command.data_file);
  std::unique_ptr<LocateKey> key;
  std::optional<std::string> text;
  const auto make_key = [&] {
    key = std::make_unique<LocateKey>(file.Cards(), kCardId,
                                      std::vector<Variant>{Variant(int64_t{*command.id})}, 0);
  };
  file.ReadEachCard(make_key, [&](TzebRow& row) {
    if (!text && key->Matches(row)) text = file.Field(kCardText).AsString();
  });
  if (!text) throw NoCardWithId(*command.id);
  return std::move(*text);
}

std::string Add(const CommandLine& command) {
  const std::string typed = CheckedUtf8(command.name, "The card name");
  const std::optional<std::string> body = BodyOf(command);
  CardFile file(command.data_file);
  file.LoadToChange();
  const std::string name = CheckedCardName(typed, "", file.Names());
  const int32_t id = file.Commands().AddCard(name, command.created.value_or(Now()), body);
  file.Save();
  return std::to_string(id) + "\n";
}

std::string Edit(const CommandLine& command) {
  const std::optional<std::string> body = BodyOf(command);
  CardFile file(command.data_file);
  file.LoadToChange();
  file.GoToCard(*command.id);
  const CardVersion replaced = VersionOfCurrentCard(file.Cards(), VersionEnd::kEdited);
  file.Cards().Edit();
  file.Field(kCardText).SetAsString(*body);
  file.Cards().Post();
  file.Save(VersionsChanged(replaced, file.Cards()));
  return {};
}

std::string Rename(const CommandLine& command) {
  const std::string typed = CheckedUtf8(command.name, "The card name");
  CardFile file(command.data_file);
  file.LoadToChange();
  const std::unordered_set<std::string> names = file.Names();
  file.GoToCard(*command.id);
  const std::string name = CheckedCardName(typed, file.Field(kCardName).AsString(), names);
  const CardVersion replaced = VersionOfCurrentCard(file.Cards(), VersionEnd::kRenamed);
  file.Commands().RenameCurrent(name);
  file.Cards().Post();
  file.Save(VersionsChanged(replaced, file.Cards()));
  return {};
}

std::string Delete(const CommandLine& command) {
  CardFile file(command.data_file);
  file.LoadToChange();
  file.GoToCard(*command.id);
  const CardVersion replaced = VersionOfCurrentCard(file.Cards(), VersionEnd::kDeleted);
  file.Commands().DeleteCurrent();
  file.Save({replaced});
  return {};
}

std::string Export(const CommandLine& command) {
  CardFile file(command.data_file);
  CardWriter writer(command.format.value_or(ExchangeFormat::kJson));
  file.ReadEachCard([] {}, [&](TzebRow& row) {
    ExchangedCard card;
    TField& id = file.Field(kCardId);
    if (!id.IsNull()) card.id = id.AsInteger();
    card.name = TextOrNull(file.Field(kCardName));
    card.text = TextOrNull(file.Field(kCardText));
    TField& created = file.Field(kCardDateCreated);
    if (!created.IsNull()) card.created = FormatLocalTime(created.AsDateTime());
    card.status = row.RowStatus;
    writer.Write(card);
  });
  return std::move(writer).Finish();
}

ExchangeFormat ImportFormat(const CommandLine& command) {
  if (command.format) return *command.format;
  const std::string extension = std::filesystem::path(command.second_file).extension().string();
  return SameText(extension, ".csv") ? ExchangeFormat::kCsv : ExchangeFormat::kJson;
}

// The input is read and checked card by card as the cards go into the
// table, so an import holds its cards once; the first card that fails ends
// it before anything is saved.
std::string Import(const CommandLine& command) {
  const std::unique_ptr<FileStream> input = OpenInput(command.second_file);
  CardFile file(command.data_file);
  file.LoadToChange();
  std::unordered_set<std::string> names = file.Names();
  size_t number = 0;
  const auto take = [&](ExchangedCard&& card) {
    ++number;
    try {
      const std::string name =
          CheckedCardName(CheckedUtf8(card.name.value_or(""), "Its name"), "", names);
      std::optional<std::string> body;
      if (card.text) body = CheckedUtf8(*card.text, "Its text");
      std::optional<TDateTime> created = Now();
      if (card.created) created = ParseLocalTime(*card.created);
      if (!created) throw CommandError("\"created\" is no local time YYYY-MM-DDTHH:MM:SS[.mmm].");
      file.Commands().AddCard(name, *created, body);
      names.insert(name);
    } catch (const CommandError& error) {
      throw CommandError("Card " + std::to_string(number) + " of the import: " + error.what());
    }
  };
  ReadCards([&input](char* into, size_t size) { return input->Read(into, size); },
            ImportFormat(command), take);
  file.Save();
  return std::to_string(number) + " cards imported\n";
}

// What a version looks like in listings.
std::string_view EndWord(VersionEnd end) {
  switch (end) {
    case VersionEnd::kEdited:
      return "edited";
    case VersionEnd::kRenamed:
      return "renamed";
    case VersionEnd::kDeleted:
      return "deleted";
  }
  return "edited";
}

std::string LocalTimeText(TDateTime moment) {
  return FormatLocalTime(moment).value_or("");
}

// Damage the listing met goes to standard error; the versions still come.
void ReportProblems(const HistoryListing& listing) {
  for (const std::string& problem : listing.Problems) std::cerr << MessageToUtf8(problem) << '\n';
}

std::string VersionsAsText(const HistoryListing& listing, bool deleted) {
  std::string out;
  for (size_t index = 0; index < listing.Versions.size(); ++index) {
    const VersionSummary& version = listing.Versions[index];
    out += std::to_string(version.Number) + '\t' + LocalTimeText(version.Replaced) + '\t';
    if (deleted) {
      out += std::to_string(version.Id) + '\t' + EscapeControlCharacters(version.Name) + '\t' +
             EscapeControlCharacters(listing.FirstLines[index]);
    } else {
      out += std::string(EndWord(version.End)) + '\t' + std::to_string(version.TextSize) + '\t' +
             EscapeControlCharacters(version.Name);
    }
    out += '\n';
  }
  return out;
}

std::string VersionsAsJson(const HistoryListing& listing, bool deleted) {
  std::string out = "[";
  for (size_t index = 0; index < listing.Versions.size(); ++index) {
    const VersionSummary& version = listing.Versions[index];
    if (out.size() > 1) out += ',';
    out += "\n  {\"version\": " + std::to_string(version.Number) +
           ", \"id\": " + std::to_string(version.Id) + ", \"name\": ";
    AppendJsonString(out, version.Name);
    out += ", \"change\": \"" + std::string(EndWord(version.End)) + "\", \"replaced\": ";
    AppendJsonString(out, LocalTimeText(version.Replaced));
    out += ", \"created\": ";
    AppendJsonString(out, LocalTimeText(version.Created));
    out += ", \"size\": " + std::to_string(version.TextSize);
    if (deleted) {
      out += ", \"first_line\": ";
      AppendJsonString(out, listing.FirstLines[index]);
    }
    out += '}';
  }
  out += listing.Versions.empty() ? "]\n" : "\n]\n";
  return out;
}

// The creation time of the card with the ID, none when no card has it: an ID
// is given again once its card is deleted, and a card's history is its own.
std::optional<double> CreationOfCard(CardFile& file, int32_t id) {
  file.Load();
  if (!file.Commands().LocateCardById(id)) return std::nullopt;
  return file.Field(kCardDateCreated).AsDateTime();
}

std::string History(const CommandLine& command) {
  CardFile file(command.data_file);
  const std::string history = file.HistoryFileName();
  const HistoryListing listing =
      command.deleted ? ListDeletedCards(history)
                      : ListCardVersions(history, *command.id, CreationOfCard(file, *command.id));
  ReportProblems(listing);
  if (command.format == ExchangeFormat::kJson) {
    return VersionsAsJson(listing, command.deleted);
  }
  return VersionsAsText(listing, command.deleted);
}

std::string Restore(const CommandLine& command) {
  CardFile file(command.data_file);
  file.LoadToChange();
  const CardVersion restored_version = ReadCardVersion(file.HistoryFileName(), *command.version);
  std::optional<CardVersion> replaced;
  if (IsCardOf(restored_version, file.Commands(), file.Cards())) {
    const VersionEnd end = restored_version.End == VersionEnd::kRenamed ? VersionEnd::kRenamed
                                                                        : VersionEnd::kEdited;
    replaced = VersionOfCurrentCard(file.Cards(), end);
  }
  const RestoredCard restored = RestoreVersion(file.Cards(), file.Commands(), restored_version);
  file.Save(replaced ? VersionsChanged(*replaced, file.Cards()) : std::vector<CardVersion>{});
  if (command.format == ExchangeFormat::kJson) {
    std::string out = "{\"id\": " + std::to_string(restored.Id) + ", \"name\": ";
    AppendJsonString(out, restored.Name);
    const char* how = restored.How == RestoreOutcome::kNewCard ? "new card"
                      : restored.How == RestoreOutcome::kName  ? "name"
                                                               : "body";
    return out + ", \"restored\": \"" + how + "\"}\n";
  }
  return std::to_string(restored.Id) + "\n";
}

std::string Salvage(const CommandLine& command) {
  RefuseExisting(command.second_file);
  auto cards = CreateCardTable();
  SalvagedCards salvaged;
  try {
    salvaged = SalvageCards(*cards, command.data_file);
  } catch (const Exception& error) {
    throw CommandError(MessageToUtf8(error.what()));
  }
  TzebBinaryStreamFormat output_format;
  SaveToFileWithFormat(*cards, command.second_file, &output_format);
  std::string out = std::to_string(salvaged.Count) + " cards salvaged\n";
  if (!salvaged.Failure.empty()) out += MessageToUtf8(salvaged.Failure) + "\n";
  return out;
}

}  // namespace

std::string RunCommand(const CommandLine& command) {
  switch (command.command) {
    case CommandName::kHelp:
      return HelpText();
    case CommandName::kCreate:
      return Create(command);
    case CommandName::kCheck:
      return Check(command);
    case CommandName::kList:
      return List(command);
    case CommandName::kShow:
      return Show(command);
    case CommandName::kAdd:
      return Add(command);
    case CommandName::kEdit:
      return Edit(command);
    case CommandName::kRename:
      return Rename(command);
    case CommandName::kDelete:
      return Delete(command);
    case CommandName::kExport:
      return Export(command);
    case CommandName::kImport:
      return Import(command);
    case CommandName::kSalvage:
      return Salvage(command);
    case CommandName::kHistory:
      return History(command);
    case CommandName::kRestore:
      return Restore(command);
  }
  return {};
}

}  // namespace notavo::cli
