#pragma once
// Family-code levels: the number of digits of each of the six levels of a
// family code (configuration keys "FLIA_NIVEL1".."FLIA_NIVEL6"), the full
// length of a code and the end position of each level inside a code.
#include "ErrInfo.h"

#include <QString>
#include <array>
#include <functional>
#include <stdexcept>

namespace ast {

// Run-time error 6, "Desbordamiento": a value outside -32768..32767.
class ErrorDesbordamiento : public std::runtime_error, public platform::NumberedError {
public:
    ErrorDesbordamiento() : std::runtime_error("Desbordamiento") {}
    int numero() const { return 6; }
    platform::ErrInfo errInfo() const override { return {numero(), QStringLiteral("Desbordamiento"), QString()}; }
};

// Entries 1..6 are used (entry 0 stays 0), as the levels are numbered.
extern std::array<qint16, 7> LongNivelFlia;
extern qint16 LongCodigoFlia;
extern std::array<qint16, 7> FinNivelFlia;
extern qint16 FinCodigoFlia;

// Reads one configuration key; the default reads the configuration store
// (group "DATOS"). Tests install their own reader.
using LectorConfiguracion = std::function<QString(const QString &clave)>;
void setLectorConfiguracion(LectorConfiguracion lector);

// The leading numeric value of a text ("3 niveles" -> 3, "x3" -> 0), with
// "." as the only decimal separator.
double ValorNumerico(const QString &texto);
// A number as a 16-bit level value: ties to even; ErrorDesbordamiento when
// out of range.
qint16 ANivel(double valor);

// Lengths of the six levels and their total. Throws ErrorDesbordamiento with
// the values stored so far kept.
void CargarNivelesFamilia();
// End positions of the six levels (running sums, rounded after each addition).
void CargarPosicionesFamilia();

} // namespace ast
