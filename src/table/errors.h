#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/exception.h"

namespace notavo {

// A failure of a dataset operation.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// An operation stopped on purpose; reported to nobody.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// A value outside the range a setting allows.
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

// The memory table's own failures.
class EMemTableError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
class EMemTableFatalError : public EMemTableError {
 public:
  using EMemTableError::EMemTableError;
};
class EMemTableInvalidRecord : public EMemTableFatalError {
 public:
  using EMemTableFatalError::EMemTableFatalError;
};
class EMemTableDupKey : public EMemTableError {
 public:
  using EMemTableError::EMemTableError;
};
class EMemTableFilterError : public EMemTableError {
 public:
  using EMemTableError::EMemTableError;
};
class EMemTableLocaleError : public EMemTableError {
 public:
  using EMemTableError::EMemTableError;
};
class EMemTableInvalidLocale : public EMemTableLocaleError {
 public:
  using EMemTableLocaleError::EMemTableLocaleError;
};

// "<dataset name>: <message>", the form of every error raised on behalf of a
// named dataset. An unnamed dataset gives the message alone.
std::string MessageForDataSet(std::string_view dataset_name, std::string_view message);

// Raises EDatabaseError with the message, prefixed for the dataset when one is named.
[[noreturn]] void DatabaseError(std::string_view message, std::string_view dataset_name = {});

// Fills the %s and %d placeholders of a message in order, as the messages of
// the system are written ("Field '%s' not found").
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// Where errors go that no caller can receive (a failure while a blob stream is
// released, say): the program's error box, or standard error by default.
using ApplicationErrorHandler = std::function<void(const std::exception&)>;
void SetApplicationErrorHandler(ApplicationErrorHandler handler);
void ReportApplicationError(const std::exception& error);

}  // namespace notavo
