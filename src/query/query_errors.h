#pragma once

#include "table/errors.h"

namespace notavo {

// A text or value that does not convert to the type an operation needs
// ("'x' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Floating-point arithmetic without a finite result (division by zero, overflow).
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

// A LIKE pattern that cannot be turned into matcher states.
class EMaskException : public Exception {
 public:
  using Exception::Exception;
};

// A search text with more wildcard stars than a search follows.
class ESearchTextTooComplex : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace notavo
