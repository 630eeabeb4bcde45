/*
 * Checks FileStream against regular files, a folder, /dev/full and a pipe, MemoryStream against
 * its in-memory bytes, and CopyFrom between two memory streams. Each test builds its stream
 * directly and then reads, writes, seeks and resizes. It compares the result with the bytes on
 * disk, read back through ReadFile, or with the error message captured by NOTAVO_MESSAGE_OF.
 * Messages are compared word for word, so rewording a stream error breaks these tests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "storage/file_stream.h"
#include "test_support.h"
#include "text/memory_stream.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

TEST(FileStreamTest, CreatedFilesArePrivateAndEmptied) {
  TemporaryFolder folder;
  std::string path = folder.Path("cards.data");
  {
    // The stream is destroyed at the end of this block, so the mode check below sees a finished
    // file.
    FileStream stream(path, FileStream::Mode::kCreate);
    stream.WriteBuffer("a longer first content", 22);
  }
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // Only permission bits are compared: 0600 leaves group and others without any access.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Creating over the existing 22-byte file must empty it, so it reads back as "new" alone and not
  // "new" followed by the old tail.
  FileStream stream(path, FileStream::Mode::kCreate);
  stream.WriteBuffer("new", 3);
  stream.Sync();
  stream.Close();
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(FileStreamTest, ReadsSeeksAndResizes) {
  TemporaryFolder folder;
  std::string path = folder.Path("bytes");
  WriteFile(path, "0123456789");
  FileStream stream(path, FileStream::Mode::kOpenReadWrite);
  EXPECT_EQ(stream.Size(), 10);
  stream.SetPosition(8);
  char bytes[4];
  // From position 8 of 10 only 2 bytes remain, so Read returns 2 of the 4 asked and stops at the
  // end; a short read is no error.
  EXPECT_EQ(stream.Read(bytes, sizeof bytes), 2u);
  EXPECT_EQ(stream.Position(), 10);
  stream.SetSize(4);
  // Shrinking to 4 pulls the position from 10 back to 4, so the following write lands right after
  // "0123" and leaves no gap.
  EXPECT_EQ(stream.Position(), 4);
  stream.WriteBuffer("ab", 2);
  EXPECT_EQ(ReadFile(path), "0123ab");
  // Unlike Read, ReadBuffer demands the whole count, and at the end of the file even 1 byte raises
  // EReadError.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, stream.ReadBuffer(bytes, 1)), "Stream read error");
}

TEST(FileStreamTest, FailuresNameTheFullPathAndTheReason) {
  TemporaryFolder folder;
  std::filesystem::path previous = std::filesystem::current_path();
  // The paths are relative, so the test runs inside the folder and restores the working directory
  // before comparing.
  std::filesystem::current_path(folder.path());
  std::string open_failure =
      NOTAVO_MESSAGE_OF(EFOpenError, FileStream("./sub/../missing", FileStream::Mode::kOpenRead));
  std::string create_failure =
      NOTAVO_MESSAGE_OF(EFCreateError, FileStream("sub/new", FileStream::Mode::kCreate));
  std::filesystem::current_path(previous);
  // "./sub/../missing" resolves to the folder's "missing" even though sub does not exist, so the
  // message shows an absolute path with . and .. removed, then the system reason.
  EXPECT_EQ(open_failure,
            "Cannot open file \"" + folder.Path("missing") + "\". No such file or directory");
  EXPECT_EQ(create_failure,
            "Cannot create file \"" + folder.Path("sub/new") + "\". No such file or directory");
}

// A read the system refuses must never pass for the end of the file, which
// would make a part of the input look like all of it.
TEST(FileStreamTest, ARefusedReadFailsWithItsReasonAndAFolderIsNoFileToRead) {
  TemporaryFolder folder;
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EFOpenError, FileStream(folder.path(), FileStream::Mode::kOpenRead)),
            "Cannot open file \"" + folder.path() + "\". Is a directory");
  // A descriptor opened by hand skips the open check, so the refusal comes from the read itself
  // and must raise EReadError with the reason.
  FileStream opened_by_hand(::open(folder.path().c_str(), O_RDONLY | O_CLOEXEC));
  char byte;
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, opened_by_hand.Read(&byte, 1)),
            "Stream read error\nIs a directory");
}

TEST(FileStreamTest, AFullDeviceRefusesWritesAndSaysWhy) {
  // /dev/full accepts the open but refuses every write for lack of space, and the write error
  // carries that reason.
  FileStream stream("/dev/full", FileStream::Mode::kCreate);
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EWriteError, stream.WriteBuffer("x", 1)),
            "Stream write error\nNo space left on device");
}

TEST(FileStreamTest, APipeHasNoPositionAndSaysSo) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileStream reading(ends[0]);
  FileStream writing(ends[1]);
  // A pipe cannot seek, so both reading and setting the position raise EReadError instead of
  // returning a value.
  EXPECT_THROW(reading.Position(), EReadError);
  EXPECT_THROW(reading.SetPosition(0), EReadError);
}

TEST(MemoryStreamTest, GrowsOnWriteAndReadsToItsEnd) {
  MemoryStream stream("abc");
  // A position past the 3-byte end is allowed: writing at 5 fills bytes 3 and 4 with zeros, giving
  // 6 bytes.
  stream.SetPosition(5);
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(stream.Bytes(), std::string("abc\0\0z", 6));
  stream.SetPosition(4);
  char bytes[8];
  // From position 4 of 6 only "\0z" remains, so 2 of the 8 bytes asked are read.
  EXPECT_EQ(stream.Read(bytes, sizeof bytes), 2u);
  // As with FileStream, shrinking to 2 moves the position from 6 back to 2.
  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.Bytes(), "ab");
}

TEST(ByteStreamTest, CopyFromMovesTheCountInChunksOrFails) {
  std::string content(150000, '\0');
  // The bytes repeat every 251, which no power-of-two size divides, so a chunk copied to the wrong
  // place changes what is compared.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  MemoryStream source(content);
  source.SetPosition(1000);
  MemoryStream target;
  // The 140000 bytes start mid-source at 1000, and the target must hold exactly that slice.
  target.CopyFrom(source, 140000);
  EXPECT_EQ(target.Bytes(), content.substr(1000, 140000));

  source.SetPosition(149990);
  // Only 10 bytes remain after 149990, so a copy of 11 must fail rather than stop short.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, target.CopyFrom(source, 11)), "Stream read error");
}

}  // namespace
}  // namespace notavo
