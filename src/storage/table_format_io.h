#pragma once

#include <string>

namespace notavo {

class ByteStream;
class RecordSink;
class TzebCustomBinaryStreamFormat;
class TzebCustomMemTable;
class TzebCustomStreamFormat;

// The table's operations that write it to, and read it from, a stream or a
// named file through a stream format (stream_format.h). Each fails with
// EMemTableError "No format specified." when the format is missing.

// Runs the format's save sequence on the stream.
void SaveToStreamWithFormat(TzebCustomMemTable& table, ByteStream& stream,
                            TzebCustomStreamFormat* format);

// Runs the format's load sequence on the stream.
void LoadFromStreamWithFormat(TzebCustomMemTable& table, ByteStream& stream,
                              TzebCustomStreamFormat* format);

// Saves the open table (else "Cannot perform this operation on a closed
// dataset", prefixed with its name) into the file. With sfSaveAppend and an
// existing file the layout goes to its end. Otherwise the file is replaced
// as a whole (file_replacement.h): it keeps its previous content until the
// new one is complete and on the device, and a save that fails leaves it
// untouched. A file that cannot be created fails with "Cannot create file
// \"%s\". %s", one that cannot be opened with "Cannot open file \"%s\". %s",
// naming the file's full path and the system's reason.
void SaveToFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                          TzebCustomStreamFormat* format);

// Opens the file for reading ("Cannot open file \"%s\". %s") and loads from it.
void LoadFromFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                            TzebCustomStreamFormat* format);

// Opens the file as LoadFromFileWithFormat does and reads it a record at a
// time into the sink (TzebCustomBinaryStreamFormat::StreamTable).
void StreamFromFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                              TzebCustomBinaryStreamFormat& format, RecordSink& sink);

}  // namespace notavo
