#include "FilasAuxiliares.h"

#include "DB_Dll.h"
#include "Inicio.h"
#include "MsgBox.h"
#include "Utilidades.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <signal.h>

namespace impresion {

QString ClaveEstacionImpresion()
{
    return ClaveDeEstacion().toUpper().left(50);
}

QString CondicionEstacion(const QString &columna)
{
    return QStringLiteral("UPPER(LTRIM(RTRIM(%1))) = ?").arg(columna);
}

namespace {

constexpr int kBitsCuenta = 24;

struct Preparaciones {
    QMutex mutex;
    qint64 cuenta = 0;
    qint64 ultima = 0;
    QHash<qint64, int> enCurso; // preparation -> prints under way
};

Preparaciones &preparaciones()
{
    static Preparaciones p;
    return p;
}

bool procesoVivo(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

qint64 NuevaPreparacion()
{
    Preparaciones &p = preparaciones();
    QMutexLocker lock(&p.mutex);
    p.cuenta = (p.cuenta + 1) & ((qint64(1) << kBitsCuenta) - 1);
    p.ultima = (QCoreApplication::applicationPid() << kBitsCuenta) | p.cuenta;
    return p.ultima;
}

qint64 UltimaPreparacion()
{
    Preparaciones &p = preparaciones();
    QMutexLocker lock(&p.mutex);
    return p.ultima;
}

QString CondicionPreparacion()
{
    return CondicionEstacion() + QStringLiteral(" AND Preparacion = ?");
}

ImpresionEnCurso::ImpresionEnCurso(qint64 preparacion) : m_preparacion(preparacion)
{
    Preparaciones &p = preparaciones();
    QMutexLocker lock(&p.mutex);
    ++p.enCurso[m_preparacion];
}

ImpresionEnCurso::~ImpresionEnCurso()
{
    Preparaciones &p = preparaciones();
    QMutexLocker lock(&p.mutex);
    if (--p.enCurso[m_preparacion] <= 0)
        p.enCurso.remove(m_preparacion);
}

void BorrarPreparacionesVencidas(Sentencias &s, const QString &estacion)
{
    // A write first: on an embedded database a second station's call waits
    // for this one instead of failing when its read lock cannot be upgraded.
    s.ejecutar(QStringLiteral("UPDATE AUX_MV_CPTE SET Tipo = Tipo WHERE ID = ?"), {-1});
    const QList<QVariantMap> claves = s.filas(
        QStringLiteral("SELECT DISTINCT Preparacion FROM AUX_MV_CPTE WHERE ") + CondicionEstacion()
            + QStringLiteral(" UNION SELECT DISTINCT Preparacion FROM AUX_MV_CPTEQR WHERE ") + CondicionEstacion(),
        {estacion, estacion});
    const qint64 propio = QCoreApplication::applicationPid();
    QHash<qint64, int> enCurso;
    {
        Preparaciones &p = preparaciones();
        QMutexLocker lock(&p.mutex);
        enCurso = p.enCurso;
    }
    for (const QVariantMap &f : claves) {
        const QVariant v = campo(f, QStringLiteral("Preparacion"));
        const qint64 clave = v.isNull() ? 0 : v.toLongLong();
        const qint64 pid = clave >> kBitsCuenta;
        const bool vencida = v.isNull() || (pid == propio ? !enCurso.contains(clave) : !procesoVivo(pid));
        if (!vencida)
            continue;
        for (const char *tabla : {"AUX_MV_CPTE", "AUX_MV_CPTEQR"}) {
            if (v.isNull())
                s.ejecutar(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(tabla)) + CondicionEstacion()
                               + QStringLiteral(" AND Preparacion IS NULL"),
                           {estacion});
            else
                s.ejecutar(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(tabla)) + CondicionPreparacion(),
                           {estacion, clave});
        }
    }
}

void ArmarValoresInsert(QString &sentencia, QVariantList &valores, ListaCampos &lista, bool limpiar)
{
    QStringList columnas, marcas;
    for (const auto &[columna, valor] : lista.pares()) {
        columnas << columna;
        marcas << QStringLiteral("?");
        valores << valor;
    }
    sentencia += QLatin1Char('(') + columnas.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
        + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
    if (limpiar)
        lista.limpiar();
}

void Sentencias::ejecutar(const QString &sql, const QVariantList &valores)
{
    m_db.gCnn.Errors().Clear();
    const bool ok = m_db.EjecutaConsultaSQL(sql, valores);
    if (!ok || m_db.gCnn.Errors().Count() > 0) {
        const ado::Errors &e = m_db.gCnn.Errors();
        throw FalloSentencia{e.isEmpty() ? sql : e[0].Description};
    }
}

QList<QVariantMap> Sentencias::filas(const QString &sql, const QVariantList &valores, DB_Dll::AvisoFallo aviso)
{
    data::Filas f = m_db.LeerFilas(sql, valores, aviso);
    if (!f.ok)
        throw FalloSentencia{f.text};
    return std::move(f.filas);
}

void Sentencias::insertar(const QString &tabla, ListaCampos &lista)
{
    QString sql = QStringLiteral("INSERT INTO ") + tabla + QLatin1Char(' ');
    QVariantList valores;
    ArmarValoresInsert(sql, valores, lista, true);
    ejecutar(sql, valores);
}

platform::Currency importe(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return platform::Currency();
    if (valor.typeId() == QMetaType::QString)
        return platform::Currency::fromText(valor.toString());
    return platform::Currency::fromDouble(valor.toDouble());
}

platform::Decimal decimal(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return platform::Decimal();
    switch (valor.typeId()) {
    case QMetaType::QString: return platform::Decimal::fromText(valor.toString());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool: return platform::Decimal::fromInt(valor.toLongLong());
    default: return platform::Decimal::fromDouble(valor.toDouble());
    }
}

platform::Currency cifra(const platform::Decimal &valor)
{
    return valor.roundedHalfAway(2);
}

QString moneda(const platform::Decimal &valor)
{
    // The layouts print two decimals: the figure is rounded once, here, to
    // what they print.
    const int decimales = qMin(ModGlobal::DecimalesDeMoneda(-1), 2);
    return ModGlobal::FmtMoneda(valor.roundedHalfAway(decimales), -1, false, 0);
}

QString moneda(platform::Currency c)
{
    return moneda(platform::Decimal::fromCurrency(c));
}

QString cifraTexto(const platform::Decimal &valor, bool miles)
{
    return valor.toText(2, 2, miles, platform::Rounding::HalfAwayFromZero);
}

QString cifraTexto(platform::Currency c, bool miles)
{
    return cifraTexto(platform::Decimal::fromCurrency(c), miles);
}

void DeshacerYAvisar(DB_Dll &db, bool deshacer, const QString &texto, bool silencioso)
{
    if (deshacer) {
        try {
            db.gCnn.RollbackTrans();
        } catch (const ado::Exception &) {
            // nothing to undo: the transaction was never opened or already ended
        }
    }
    if (!silencioso)
        platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

} // namespace impresion
