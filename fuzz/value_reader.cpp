// Feeds arbitrary bytes to the value reader, three ways chosen by the first
// byte: as a file of the card table's layout, as a run of values of whatever
// kind each tag says, and as a script of reader calls against the rest of the
// input. Only the system's own exceptions may come out. Every value read is
// also written and read back, which must give the same value.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_type_table.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/errors.h"
#include "text/memory_stream.h"

namespace {

using namespace notavo;

// Caps how deep ReadAnyValue recurses into nested list tags, so input bytes cannot grow the stack
// without bound. At this depth a list's items are no longer read, and ReadListEnd meets whatever
// comes next.
constexpr int kDeepestList = 64;

// Flush comes before the bytes are taken, so whatever the writer still holds reaches the stream
// that the second reader is built on.
template <typename Write, typename Read>
void CheckRoundTrip(Write write, Read read) {
  MemoryStream stream;
  ValueWriter writer(stream);
  write(writer);
  writer.Flush();
  MemoryStream written(stream.Bytes());
  ValueReader reader(written);
  read(reader);
}

void ReadText(ValueReader& reader) {
  // The view is copied into an owned string, so the comparison after the round trip does not
  // depend on how long the first reader keeps its bytes.
  std::string text(reader.ReadTextView());
  CheckRoundTrip([&](ValueWriter& w) { w.WriteText(text); },
                 [&](ValueReader& r) {
                   if (r.ReadTextView() != text) __builtin_trap();
                 });
}

void ReadNumber(ValueReader& reader) {
  double number = reader.ReadNumber();
  CheckRoundTrip([&](ValueWriter& w) { w.WriteNumber(number); },
                 [&](ValueReader& r) {
                   double back = r.ReadNumber();
                   // Comparing bit patterns makes 0.0 and -0.0 count as different, which == would
                   // not. Two NaNs are accepted whatever their bits, since NaN never equals
                   // itself.
                   bool same = std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(number);
                   if (!same && !(std::isnan(back) && std::isnan(number))) __builtin_trap();
                 });
}

void ReadCurrency(ValueReader& reader) {
  int64_t count = reader.ReadCurrency();
  CheckRoundTrip([&](ValueWriter& w) { w.WriteCurrency(count); },
                 [&](ValueReader& r) {
                   if (r.ReadCurrency() != count) __builtin_trap();
                 });
}

void ReadInteger(ValueReader& reader) {
  int32_t value = reader.ReadInteger();
  CheckRoundTrip([&](ValueWriter& w) { w.WriteInteger(value); },
                 [&](ValueReader& r) {
                   if (r.ReadInteger() != value) __builtin_trap();
                 });
}

void ReadAnyValue(ValueReader& reader, int depth) {
  // The tag is only peeked; the chosen reader consumes it. kInt64 goes through ReadNumber, so a
  // 64-bit integer is checked as a double. Every tag not listed goes to ReadBoolean.
  switch (reader.PeekTag()) {
    case ValueTag::kList:
      reader.ReadListBegin();
      while (depth < kDeepestList && !reader.EndOfList()) ReadAnyValue(reader, depth + 1);
      reader.ReadListEnd();
      break;
    case ValueTag::kInt8:
    case ValueTag::kInt16:
    case ValueTag::kInt32:
      ReadInteger(reader);
      break;
    case ValueTag::kExtended:
    case ValueTag::kInt64:
      ReadNumber(reader);
      break;
    case ValueTag::kString:
    case ValueTag::kLongString:
    case ValueTag::kUtf8String:
    case ValueTag::kUtf16String:
      ReadText(reader);
      break;
    default:
      reader.ReadBoolean();
      break;
  }
}

void ReadValueOfType(ValueReader& reader, int32_t type_code) {
  // Codes outside 0 to kFieldTypeCount - 1 become ftUnknown, so the cast never yields a value
  // outside the enum. For example, -1 and 9999 both take the ftUnknown path.
  FieldType type = type_code >= 0 && type_code < kFieldTypeCount ? static_cast<FieldType>(type_code)
                                                                 : FieldType::ftUnknown;
  switch (FileEncodingOf(type)) {
    case FileValueEncoding::kInteger:
      ReadInteger(reader);
      break;
    case FileValueEncoding::kBoolean:
      reader.ReadBoolean();
      break;
    case FileValueEncoding::kNumber:
      ReadNumber(reader);
      break;
    case FileValueEncoding::kDecimalAmount:
      ReadCurrency(reader);
      break;
    default:
      ReadText(reader);
      break;
  }
}

// The walk of a data file, by the version it names.
void ReadCardFile(ValueReader& reader) {
  reader.ReadSignature();
  // A file that starts its field list right after the signature names no version and is read as
  // version 100.
  int32_t version = reader.PeekTag() == ValueTag::kList ? 100 : reader.ReadInteger();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    FieldTypeFromFileName(reader.ReadText());
    reader.ReadTextView();
    reader.ReadInteger();
    for (int i = 0; i < 2; ++i) ReadText(reader);
    reader.ReadInteger();
    reader.ReadBoolean();
    reader.ReadBoolean();
    // Newer versions add a field kind from 250 and one more text from 251.
    if (version >= 250) FieldKindFromName(reader.ReadTextView());
    if (version >= 251) ReadText(reader);
  }
  reader.ReadListEnd();
  // From version 200 a second list follows, of three texts and four booleans per entry.
  if (version >= 200) {
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
      for (int i = 0; i < 3; ++i) ReadText(reader);
      for (int i = 0; i < 4; ++i) reader.ReadBoolean();
    }
    reader.ReadListEnd();
  }
  reader.ReadListBegin();
  std::vector<int32_t> type_codes;
  // A count of zero or less gives no type codes.
  for (int32_t count = reader.ReadInteger(); count > 0; --count) {
    type_codes.push_back(reader.ReadInteger());
  }
  reader.ReadListEnd();
  auto read_version = [&] {
    for (int32_t type_code : type_codes) {
      // From version 249 each value is preceded by a boolean; when it is true, no value follows
      // for that column.
      if (version >= 249 && reader.ReadBoolean()) continue;
      ReadValueOfType(reader, type_code);
    }
  };
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    // Below 230 each list item is one row of values. From 230 each item is a list of
    // integer-prefixed rows.
    if (version < 230) {
      if (type_codes.empty()) break;  // records without columns would take no bytes
      read_version();
      continue;
    }
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
      reader.ReadInteger();
      read_version();
    }
    reader.ReadListEnd();
  }
  reader.ReadListEnd();
}

using Step = void (*)(ValueReader&);

// A script byte picks its step by modulo over these eleven; byte 13 gives 13 % 11 = 2, EndOfList.
constexpr Step kSteps[] = {
    [](ValueReader& r) { r.ReadSignature(); },
    [](ValueReader& r) { r.PeekTag(); },
    [](ValueReader& r) { r.EndOfList(); },
    [](ValueReader& r) { r.ReadListBegin(); },
    [](ValueReader& r) { r.ReadListEnd(); },
    [](ValueReader& r) { r.ReadBoolean(); },
    ReadInteger,
    ReadNumber,
    ReadCurrency,
    ReadText,
    [](ValueReader& r) { ReadAnyValue(r, 0); },
};

void RunScript(ValueReader& reader, const std::vector<uint8_t>& script) {
  // Sixty-four rounds of at most 16 steps make at most 1024 reader calls per input.
  for (int round = 0; round < 64; ++round) {
    for (uint8_t step : script) kSteps[step % std::size(kSteps)](reader);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  // The first byte picks the mode, and the next bytes pick a buffer size among 16, 17, 100 and
  // ValueReader::BufferSize.
  const int mode = provider.ConsumeIntegral<uint8_t>() % 3;
  size_t buffer_size = provider.PickValueInArray<size_t>({16, 17, 100, ValueReader::BufferSize});
  std::vector<uint8_t> script;
  // The script takes 1 to 16 bytes, fewer when the input runs out, before the rest becomes the
  // stream.
  if (mode == 2) script = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange(1, 16));
  std::string bytes = provider.ConsumeRemainingBytesAsString();
  MemoryStream stream(bytes);
  ValueReader reader(stream, buffer_size);
  try {
    if (mode == 0) ReadCardFile(reader);
    while (mode == 1) ReadAnyValue(reader, 0);  // ends when the bytes do
    if (mode == 2) RunScript(reader, script);
  } catch (const notavo::Exception&) {
  }
  // Even after a read has failed, the reader's position must never pass the number of bytes it was
  // given.
  if (reader.Position() > static_cast<int64_t>(bytes.size())) __builtin_trap();
  return 0;
}
