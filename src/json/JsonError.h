#pragma once
// The numbered run-time errors raised by the JSON classes and the string
// builder (the numbers are the platform's: 5 invalid argument, 6 overflow,
// 7 out of memory, 9 subscript out of range, 13 type mismatch, 424 object
// required).
#include <QString>
#include <stdexcept>

namespace JSON {

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString &description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
    {}
    int number() const { return m_number; }
    const QString &description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

namespace err {
constexpr int InvalidArgument = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int ObjectRequired = 424;
constexpr int DuplicateKey = 457;
QString description(int number);
[[noreturn]] void raise(int number);
} // namespace err

} // namespace JSON
