#pragma once

#include <stdexcept>

// An error reported by the database server or its client library (server unreachable, login
// refused, bad SQL, missing table); the message is the database's own text.
class EFDDBEngineException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
