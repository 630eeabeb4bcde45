#pragma once

#include <string>
#include <string_view>

#include "text/byte_stream.h"

namespace notavo {

// A stream over bytes held in memory; writing never fails.
class MemoryStream : public ByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}

  size_t Read(char* data, size_t size) override;
  size_t Write(const char* data, size_t size) override;
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  void SetPosition(int64_t position) override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t size) override;

  std::string_view Bytes() const { return bytes_; }
  // The bytes themselves, to be filled in one step; the position stays.
  std::string& Buffer() { return bytes_; }
  void Clear() {
    bytes_.clear();
    position_ = 0;
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace notavo
