// The one failure type of the program: what the suite's code read from its
// error object (number, description, source) plus what the data-access layer
// adds (SQL state, native code). Every trapped routine catches VbError; see
// StepRunner.h for the Retry / Ignore / Abort convention built on it.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

struct ErrInfo {
    long Number = 0;          // e.g. 0x80040E2F as a signed 32-bit value, 3704, 9 ...
    QString Description;
    QString Source;
    QString SQLState;         // empty when the failure did not come from a database
    long NativeError = 0;     // the engine's own code (2627, 8152, 11 ...); 0 when none
};

class VbError : public std::exception {
public:
    VbError() = default;
    explicit VbError(ErrInfo info) : info_(std::move(info)), what_(info_.Description.toStdString()) {}
    VbError(long number, const QString& description, const QString& source = QString())
        : VbError(ErrInfo{number, description, source, QString(), 0}) {}

    // A failure the user has been shown already (the data-access object's
    // box of a read that did not open). The traps leave their routine
    // without reporting it a second time: StepRunner asks no handler, the
    // reporters show nothing; the answer is Abort.
    static VbError reported(ErrInfo info)
    {
        VbError e(std::move(info));
        e.reported_ = true;
        return e;
    }
    bool wasReported() const noexcept { return reported_; }

    const ErrInfo& info() const noexcept { return info_; }
    long number() const noexcept { return info_.Number; }
    const QString& description() const noexcept { return info_.Description; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ErrInfo info_;
    std::string what_;
    bool reported_ = false;
};

// Error numbers are 32-bit values as the suite compared them (HRESULTs are
// negative when read as a signed Long).
constexpr long hresult(unsigned long value) { return static_cast<long>(static_cast<int>(value)); }

// Runtime errors the helpers of this folder raise, with the texts the
// suite's runtime gave them.
namespace err {
constexpr long InvalidCall = 5;       // "Llamada a procedimiento o argumento no válidos"
constexpr long Overflow = 6;          // "Desbordamiento"
constexpr long DivisionByZero = 11;   // "División por cero"
constexpr long TypeMismatch = 13;     // "No coinciden los tipos"
constexpr long InvalidUseOfNull = 94; // "Uso no válido de Null"

VbError invalidCall();
VbError overflow();
VbError divisionByZero();
VbError typeMismatch();
VbError invalidUseOfNull();
} // namespace err

} // namespace vb
