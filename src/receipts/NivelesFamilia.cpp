#include "NivelesFamilia.h"

#include "Configuracion.h"

#include <QRegularExpression>
#include <cmath>

namespace ast {

std::array<qint16, 7> LongNivelFlia{};
qint16 LongCodigoFlia = 0;
std::array<qint16, 7> FinNivelFlia{};
qint16 FinCodigoFlia = 0;

namespace {

LectorConfiguracion &lector()
{
    static LectorConfiguracion l;
    return l;
}

QString leerNivel(int k)
{
    const QString clave = QStringLiteral("FLIA_NIVEL%1").arg(k);
    if (lector())
        return lector()(clave);
    return Cfg(clave);
}

} // namespace

void setLectorConfiguracion(LectorConfiguracion l)
{
    lector() = std::move(l);
}

double ValorNumerico(const QString &texto)
{
    static const QRegularExpression numero(QStringLiteral("^[ \\t]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto m = numero.match(texto);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    return ok ? v : 0.0;
}

qint16 ANivel(double valor)
{
    const double r = std::nearbyint(valor);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        throw ErrorDesbordamiento();
    return static_cast<qint16>(r);
}

void CargarNivelesFamilia()
{
    for (int k = 1; k <= 6; ++k)
        LongNivelFlia[k] = ANivel(ValorNumerico(leerNivel(k)));
    int suma = LongNivelFlia[1];
    for (int k = 2; k <= 6; ++k) {
        suma += LongNivelFlia[k];
        if (suma < -32768 || suma > 32767)
            throw ErrorDesbordamiento();
    }
    LongCodigoFlia = static_cast<qint16>(suma);
}

void CargarPosicionesFamilia()
{
    FinNivelFlia[1] = ANivel(ValorNumerico(leerNivel(1)));
    for (int k = 2; k <= 6; ++k)
        FinNivelFlia[k] = ANivel(double(FinNivelFlia[k - 1]) + ValorNumerico(leerNivel(k)));
    FinCodigoFlia = FinNivelFlia[6];
}

} // namespace ast
