#pragma once

#include <algorithm>
#include <string_view>

#include "text/byte_stream.h"
#include "text/memory_stream.h"

namespace notavo::testing {

// A stream in memory whose medium takes only the first `capacity` bytes
// written to it, as a full disk would.
class LimitedStream final : public ByteStream {
 public:
  explicit LimitedStream(size_t capacity) : capacity_(capacity) {}

  size_t Read(char* data, size_t size) override { return bytes_.Read(data, size); }
  size_t Write(const char* data, size_t size) override {
    const auto room = capacity_ - std::min(capacity_, static_cast<size_t>(bytes_.Size()));
    return bytes_.Write(data, std::min(size, room));
  }
  int64_t Position() const override { return bytes_.Position(); }
  void SetPosition(int64_t position) override { bytes_.SetPosition(position); }
  int64_t Size() const override { return bytes_.Size(); }
  void SetSize(int64_t size) override { bytes_.SetSize(size); }

  std::string_view Bytes() const { return bytes_.Bytes(); }

 private:
  size_t capacity_;
  MemoryStream bytes_;
};

}  // namespace notavo::testing
