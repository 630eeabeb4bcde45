#pragma once

#include <string>
#include <string_view>

#include "text/exception.h"

namespace notavo {

// Failures of byte streams and of the tagged values read from or written to them.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be created ("Cannot create file \"%s\". %s").
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// An existing file could not be opened ("Cannot open file \"%s\". %s").
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Bytes ran out or did not form the expected value.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The medium did not take every byte handed to it.
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

inline constexpr char kStreamReadError[] = "Stream read error";
inline constexpr char kStreamWriteError[] = "Stream write error";
inline constexpr char kInvalidPropertyValue[] = "Invalid property value";
inline constexpr char kInvalidStreamFormat[] = "Invalid stream format";
inline constexpr char kCannotCreateFile[] = "Cannot create file \"%s\". %s";
inline constexpr char kCannotOpenFile[] = "Cannot open file \"%s\". %s";

// A fixed message with the system's reason for a failure (errno) on a line of
// its own, so that "Stream write error" says whether the disk was full.
std::string WithSystemReason(std::string_view message, int error_number);

}  // namespace notavo
