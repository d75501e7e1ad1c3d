#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// An error raised by the engine itself; it carries the HTTP status of its error response.
// The class name (see ExceptionClassName) appears in the response's "classname".
class EMVCException : public std::runtime_error {
  public:
    explicit EMVCException(const std::string& message, int statusCode = 500)
        : std::runtime_error(message), statusCode_(statusCode) {}
    int HttpErrorCode() const { return statusCode_; }

  private:
    int statusCode_;
};

// A request body that cannot be turned into the record the action expects.
class EMVCDeserializationException : public EMVCException {
  public:
    using EMVCException::EMVCException;
};

// A request body in a media type the engine does not decode.
class EMVCContentTypeException : public EMVCException {
  public:
    using EMVCException::EMVCException;
};

namespace web {

// The readable class name of an error's dynamic type ("EMVCException", "std::runtime_error").
std::string ExceptionClassName(const std::exception& error);

}  // namespace web
