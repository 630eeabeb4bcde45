#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notavo {

// A growable stream of bytes held in memory, read and written at a position.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  virtual ~TMemoryStream() = default;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  virtual size_t Write(const void* bytes, size_t count);
  size_t Read(void* bytes, size_t count);
  void Clear();
  void SetSize(size_t size);

  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return position_; }
  void SetPosition(size_t position) { position_ = position; }
  std::string_view Bytes() const { return bytes_; }
  std::string& Buffer() { return bytes_; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace notavo
