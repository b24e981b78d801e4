// Stands in for the class library's Exception: an error that carries the text shown to the user.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// An index outside a list (the class library's list classes raise it).
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not convert to the value asked for (a date, a number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
