#include "SubConsultaLike.h"

#include <functional>

#include "ConsultasQmf.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "ErrInfo.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "TextUtil.h"

#include <QFileInfo>

#include <QHash>

namespace lookup {

namespace {

const QString kTitulo = QStringLiteral("Aviso al Operador");

bool igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString AND(const QString &f)
{
    return f.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ");
}
QString WHERE(const QString &f)
{
    return f.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ");
}

// Keeps the columns of a list that the schema knows (qualified names are
// looked up in their own table); "*" and unknown schemas pass.
QString columnasVerificadas(const QString &lista, const QString &tabla,
                            const std::function<QStringList(const QString &)> &columnasDe)
{
    if (!columnasDe || lista.trimmed() == QLatin1String("*"))
        return lista;
    QHash<QString, QStringList> cache;
    auto columnas = [&](const QString &t) -> const QStringList & {
        const QString k = t.toUpper();
        if (!cache.contains(k))
            cache.insert(k, columnasDe(t));
        return cache[k];
    };
    QStringList buenas;
    for (const QString &c : lista.split(QLatin1Char(','))) {
        const QString col = c.trimmed();
        if (!esNombreSql(col))
            continue;
        const int punto = col.indexOf(QLatin1Char('.'));
        const QString t = punto < 0 ? tabla : col.left(punto);
        const QString nombre = punto < 0 ? col : col.mid(punto + 1);
        const QStringList &conocidas = columnas(t);
        if (conocidas.isEmpty() || conocidas.contains(nombre, Qt::CaseInsensitive))
            buenas << col;
    }
    return buenas.isEmpty() ? QStringLiteral("*") : buenas.join(QLatin1Char(','));
}

struct Campos {
    QString L, P;
};

Campos camposDe(const QString &tabla, const EntradaLike &e)
{
    Campos c;
    ObtenerCamposConsulta(tabla, c.L, c.P);
    c.L = columnasVerificadas(c.L, tabla, e.columnasDe);
    if (c.L == QLatin1String("*"))
        c.P.clear();
    else if (!c.L.split(QLatin1Char(',')).contains(c.P, Qt::CaseInsensitive))
        c.P = c.L.section(QLatin1Char(','), 0, 0);
    return c;
}

bool sinCampos(const Campos &c)
{
    return c.L.trimmed() == QLatin1String("*");
}

QString topDe(const EntradaLike &e)
{
    return QStringLiteral("SELECT top ") + QString::number(e.top) + QLatin1Char(' ');
}

void articulos(const EntradaLike &e, const QString &X, QString F, ConsultaLike &r)
{
    r.caso = ConsultaLike::Articulos;
    r.conColeccion = true;
    if (e.exigeClave && e.texto.trimmed().isEmpty()) {
        r.aviso = avisoExigeClave();
        r.avisoEstilo = vb::vbOKOnly | vb::vbQuestion;
        r.leerEleccion = false;
        return;
    }
    r.campoClave = QStringLiteral("IDARTICULO");
    const QString S = e.tabla;
    const QString J = F.contains(QLatin1String("idlista"), Qt::CaseInsensitive)
        ? QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + S
            + QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ")
        : QString();
    const bool conTexto = !e.texto.isEmpty();
    if (conTexto && e.buscarPorCodigo != 0)
        F = QStringLiteral("SUSPENDIDO = 0");
    Campos c = camposDe(S, e);
    if (e.conImagen)
        c.L += c.L.contains(QLatin1String("STK_MA_ARTICULOS"), Qt::CaseInsensitive)
            ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
            : QStringLiteral(",RutaImagen ");
    if (F.contains(QLatin1String("idlista"), Qt::CaseInsensitive)) {
        c.L = QString(c.L)
                  .replace(QLatin1String("STK_MA_ARTICULOS.PRECIO"), QLatin1String("V_MA_PRECIOS.PRECIO"),
                           Qt::CaseInsensitive)
                  .trimmed();
        c.L = QString(c.L)
                  .replace(QLatin1String("V_MA_ARTICULOS.PRECIO"), QLatin1String("V_MA_PRECIOS.PRECIO"),
                           Qt::CaseInsensitive)
                  .trimmed();
    }
    if (!conTexto) {
        r.sentencia = topDe(e) + c.L + QStringLiteral(" FROM ") + S + QStringLiteral("  with(nolock) ") + J;
        if (!F.trimmed().isEmpty())
            r.sentencia += QStringLiteral(" where ") + F;
        return;
    }
    const QString M = e.buscarPorCodigo != 0 ? QStringLiteral("IdArticulo") : c.P;
    if (e.usaLike) {
        r.sentencia = topDe(e) + c.L + QStringLiteral(" FROM ") + S + QStringLiteral(" with(nolock)  ") + J
            + QStringLiteral(" WHERE ") + M + QStringLiteral(" LIKE ")
            + literalLike(QStringLiteral("%"), X, QStringLiteral("%"), e.buscarPorCodigo == 0) + QLatin1Char(' ')
            + AND(F) + F;
    } else {
        r.sentencia = topDe(e) + c.L + QStringLiteral(" FROM ") + S + QStringLiteral("  with(nolock) ") + J
            + QStringLiteral(" WHERE ") + M + QStringLiteral(" LIKE ") + literalLike(QString(), X, QStringLiteral("%"))
            + QLatin1Char(' ') + AND(F) + F;
    }
}

} // namespace

QString literalLike(const QString &prefijo, const QString &texto, const QString &sufijo, bool blancosComoComodin)
{
    // Accents typed as separate marks search as the composed letter.
    QString medio = data::likeLiteral(texto.normalized(QString::NormalizationForm_C));
    if (blancosComoComodin)
        medio.replace(QLatin1Char(' '), QLatin1Char('%'));
    return QLatin1Char('\'') + prefijo + medio + sufijo + QLatin1Char('\'');
}

QString avisoSinCampos(ConsultaLike::Caso caso)
{
    switch (caso) {
    case ConsultaLike::Clientes:
        return QStringLiteral("No hay seleccionados campos personalizados para la consulta de Clientes");
    case ConsultaLike::Proveedores:
        return QStringLiteral("No hay seleccionados campos personalizados para la consulta de Proveedores");
    default: return QStringLiteral("No hay seleccionados campos personalizados para la consulta");
    }
}

QString avisoExigeClave()
{
    return QStringLiteral("Atención, por la gran cantidad de Artículos existentes al consultar se debe ingresar "
                          "al menos parte de la clave...");
}

namespace {

// What the statements of armarConsultaLike are made of, and the ways of
// making the simple ones.
struct ArmadoLike {
    ConsultaLike &r;
    bool conTexto;
    QString X;   // the typed text
    QString F;   // the filter
    QString top; // the statement's start, with its TOP

    // No columns defined for the table: the warning, and no statement.
    void avisar(ConsultaLike::Caso caso)
    {
        r.aviso = avisoSinCampos(caso);
        r.avisoEstilo = vb::vbOKOnly | vb::vbCritical;
        r.sentencia.clear();
        r.leerEleccion = false;
    }
    // The statements of the cases that differ only in their table, key and spacing.
    void simple(const QString &tabla, const QString &from, const QString &campo, const Campos &c)
    {
        const QString P = campo.isEmpty() ? c.P : campo;
        r.sentencia = conTexto ? top + c.L + QStringLiteral(" FROM ") + tabla + from + QStringLiteral("WHERE ") + P
                + QStringLiteral(" LIKE ") + literalLike(QStringLiteral("%"), X, QStringLiteral("%")) + AND(F) + F
                               : top + c.L + QStringLiteral(" FROM ") + tabla + from + WHERE(F) + F;
    }
};

// The customers, searched by their name and their document number.
void clientesLike(const EntradaLike &e, const QString &T, ArmadoLike &x)
{
    ConsultaLike &r = x.r;
    QString &F = x.F;
    const QString &X = x.X, &top = x.top;
    const bool conTexto = x.conTexto;
    r.caso = ConsultaLike::Clientes;
    F = F.trimmed().isEmpty() ? QStringLiteral("Dada_De_Baja = 0") : F + QStringLiteral(" and Dada_De_Baja = 0");
    r.campoClave = QStringLiteral("CODIGO");
    const Campos c = camposDe(QStringLiteral("VT_CLIENTES"), e);
    if (sinCampos(c)) {
        r.aviso = avisoSinCampos(r.caso);
        r.avisoEstilo = vb::vbOKOnly | vb::vbCritical;
        r.sentencia = top + c.L + QStringLiteral(" FROM VT_CLIENTES  with(nolock) ");
        return;
    }
    // the document number is searched too
    const QString documento =
        QStringLiteral(" OR NUMERO_DOCUMENTO LIKE ") + literalLike(QStringLiteral("%"), X, QStringLiteral("%"));
    r.sentencia = conTexto
        ? top + c.L + QStringLiteral(" FROM ") + T + QStringLiteral(" with(nolock)  WHERE (") + c.P
            + QStringLiteral(" LIKE ") + literalLike(QStringLiteral("%"), X, QStringLiteral("%")) + documento
            + QStringLiteral(") ") + AND(F) + F
        : top + c.L + QStringLiteral(" FROM ") + T + QStringLiteral(" with(nolock)  ") + WHERE(F) + F;
}

// The tables whose columns come from the working table's definition.
void otraTablaLike(const EntradaLike &e, const QString &T, const QString &Tt, ArmadoLike &x)
{
    ConsultaLike &r = x.r;
    QString &F = x.F;
    const QString &X = x.X, &top = x.top;
    const bool conTexto = x.conTexto;
    Campos c = camposDe(T, e);
    QString campo;
    if (igual(Tt, "MA_CUENTAS")) {
        r.caso = ConsultaLike::Cuentas;
        r.campoClave = QStringLiteral("CODIGO");
    } else if (igual(Tt, "VT_MAPINFO_CALLES")) {
        r.caso = ConsultaLike::Calles;
        r.campoClave = QStringLiteral("STREET");
        if (c.P.isEmpty())
            c.P = QStringLiteral(" STREET ");
        if (c.L.trimmed().isEmpty() || sinCampos(c))
            c.L = QStringLiteral(" STREET ");
    } else if (igual(Tt, "MAPINFO_LOCALIDADES")) {
        r.caso = ConsultaLike::Localidades;
        r.campoClave = QStringLiteral("LOCALIDAD");
        if (c.P.isEmpty())
            c.P = QStringLiteral(" LOCALIDAD ");
        if (c.L.trimmed().isEmpty() || sinCampos(c))
            c.L = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
    } else if (igual(Tt, "V_MA_EMAIL")) {
        r.caso = ConsultaLike::Email;
        r.campoClave = QStringLiteral("EVENTO");
        if (sinCampos(c))
            c.L = QStringLiteral("Evento");
        if (c.P.isEmpty())
            c.P = QStringLiteral("Evento");
    } else if (igual(Tt, "V_MV_TROPA")) {
        r.caso = ConsultaLike::Tropa;
        r.campoClave = QStringLiteral("DTE");
        r.camposRetorno = {QStringLiteral("DTE"), QStringLiteral("id")};
        r.conColeccion = true;
        campo = QStringLiteral("DTe");
    } else if (igual(Tt, "V_TA_TECNICOS")) {
        r.caso = ConsultaLike::Tecnicos;
        r.campoClave = QStringLiteral("IDTECNICO");
    } else {
        r.caso = ConsultaLike::General;
        r.campoClave = c.P; // the key of the general case is its first column
    }
    if (sinCampos(c)) {
        x.avisar(r.caso);
        return;
    }
    switch (r.caso) {
    case ConsultaLike::Tropa:
        r.sentencia = conTexto
            ? top + c.L + QStringLiteral(", id FROM ") + T + QStringLiteral("  with(nolock) WHERE DTe LIKE ")
                + literalLike(QStringLiteral("%"), X, QStringLiteral("%")) + AND(F) + F
            : top + c.L + QStringLiteral(",id FROM ") + T + QStringLiteral("  with(nolock) ") + WHERE(F) + F;
        break;
    case ConsultaLike::Email:
        x.simple(QStringLiteral("V_MA_EMAIL"), QStringLiteral("  with(nolock) "), QString(), c);
        break;
    case ConsultaLike::Tecnicos:
    case ConsultaLike::General: x.simple(T, QStringLiteral(" with(nolock)    "), QString(), c); break;
    default: x.simple(T, QStringLiteral("  with(nolock)   "), QString(), c); break;
    }
}

} // namespace

ConsultaLike armarConsultaLike(const EntradaLike &e)
{
    ConsultaLike r;
    QString T = e.tabla;
    if (igual(T.trimmed(), "STK_MA_ARTICULOS"))
        T = QStringLiteral("V_MA_ARTICULOS");
    const QString Tt = T.trimmed();
    QString texto = e.texto;
    if ((!e.tituloClientes.trimmed().isEmpty() && texto.compare(e.tituloClientes.trimmed(), Qt::CaseInsensitive) == 0)
        || (!e.tituloProveedores.trimmed().isEmpty()
            && texto.compare(e.tituloProveedores.trimmed(), Qt::CaseInsensitive) == 0))
        texto.clear();
    const bool conTexto = !texto.isEmpty();
    const QString X = texto.trimmed();
    ArmadoLike x{r, conTexto, X, e.filtro, topDe(e)};
    QString &F = x.F;
    if (igual(Tt, "VT_CLIENTES") || igual(Tt, "VT_CLIENTESvs")) {
        clientesLike(e, T, x);
    } else if (igual(Tt, "VT_PROVEEDORES")) {
        r.caso = ConsultaLike::Proveedores;
        if (F.trimmed().isEmpty())
            F = QStringLiteral("Dada_De_Baja = 0");
        r.campoClave = QStringLiteral("CODIGO");
        const Campos c = camposDe(QStringLiteral("VT_PROVEEDORES"), e);
        if (sinCampos(c)) {
            x.avisar(r.caso);
            return r;
        }
        x.simple(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("  with(nolock) "), QString(), c);
    } else if (igual(Tt, "V_MA_ARTICULOS")) {
        EntradaLike a = e;
        a.texto = texto;
        articulos(a, X, F, r);
    } else if (igual(Tt, "MA_CONTACTOS")) {
        r.caso = ConsultaLike::Contactos;
        r.campoClave = QStringLiteral("idContacto");
        const Campos c = camposDe(QStringLiteral("MA_CONTACTOS"), e);
        if (sinCampos(c)) {
            x.avisar(r.caso);
            return r;
        }
        x.simple(QStringLiteral("MA_CONTACTOS"), QStringLiteral("  with(nolock) "), QString(), c);
    } else if (igual(Tt, "MA_DESTINATARIOS")) {
        r.caso = ConsultaLike::Destinatarios;
        r.campoClave = QStringLiteral("ID");
        r.conColeccion = true;
        const QString base =
            QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios ");
        r.sentencia = conTexto ? base + QStringLiteral("WHERE Nombre LIKE ")
                + literalLike(QStringLiteral("%"), X, QStringLiteral("%")) + QStringLiteral("  ") + AND(F) + F
                               : base + WHERE(F) + F;
    } else {
        // Cases that read the definition of the working table.
        otraTablaLike(e, T, Tt, x);
    }
    return r;
}

namespace {

bool condicionAdmitida(const QString &c)
{
    return !c.contains(QLatin1Char(';')) && !c.contains(QLatin1String("--")) && !c.contains(QLatin1String("/*"));
}

QStringList columnasDelEsquema(const QString &tabla)
{
    ado::Connection &cnn = DB_Dll::Main().gCnn;
    if (cnn.State() != ado::adStateOpen)
        return {};
    try {
        return cnn.columnNames(tabla);
    } catch (const ado::Exception &) {
        // a table the catalogue cannot describe: no columns, the lookup uses its defaults
        return {};
    }
}

} // namespace

void SubConsultaLike(const QString &Tabla, const QString &Texto, QString &Clave, int BuscarPorCodigo,
                     const QString &Filtro, QString &Extra1, QString &Extra2, QString &Extra3)
{
    // Each step that fails goes to the common error routine: Reintentar runs
    // the step again, Omitir goes on with the next one, any other answer ends
    // the routine with the key as it then stands.
    auto paso = [](const std::function<void()> &f) {
        for (;;) {
            try {
                f();
                return true;
            } catch (...) {
                const int r = DB_Dll::Main().TratamientoErrores(
                    platform::currentError(QStringLiteral("SubConsultaLike")), -1, QStringLiteral("SubConsultaLike"));
                if (r == vb::vbRetry)
                    continue;
                return r == vb::vbIgnore;
            }
        }
    };
    EntradaLike e;
    e.tabla = Tabla;
    e.texto = Texto;
    e.buscarPorCodigo = BuscarPorCodigo;
    e.exigeClave = ModGlobal::EXIGECLAVECONSULTALIKEARTICULOS;
    e.tituloClientes = ModGlobal::TituloClientes;
    e.tituloProveedores = ModGlobal::TituloProveedores;
    e.columnasDe = columnasDelEsquema;
    e.top = 1000;
    const QString trabajo = igual(Tabla.trimmed(), "STK_MA_ARTICULOS") ? QStringLiteral("V_MA_ARTICULOS") : Tabla;
    if (!paso([&] {
            e.conImagen = Cfg(QStringLiteral("ConsultaArticuloConImagen"))
                              .trimmed()
                              .compare(QLatin1String("SI"), Qt::CaseInsensitive)
                == 0;
            e.top = qRound(data::numericForm(Cfg(QStringLiteral("TopConsArt")))
                               .replace(QLatin1Char(','), QLatin1Char('.'))
                               .toDouble());
            if (e.top == 0)
                e.top = 1000;
        }))
        return;
    QString F = Filtro;
    if (!paso([&] {
            F = Filtro;
            if (!QFileInfo(archivoConsultas()).isFile())
                return;
            RegistroConsulta reg;
            if (!buscarConsulta(trabajo, &reg)) {
                AgregarConsultaPredeterminada(trabajo);
                buscarConsulta(trabajo, &reg);
            }
            const QString guardada = platform::removeChars(reg.FiltroConsulta, QChar(0), QChar(0xFF)).trimmed();
            if (condicionAdmitida(guardada) && !guardada.isEmpty())
                F = F.isEmpty() ? guardada : guardada + QStringLiteral(" and ") + F;
        }))
        return;
    e.filtro = F;
    ConsultaLike r;
    if (!paso([&] {
            if (!Texto.trimmed().isEmpty() && igual(trabajo.trimmed(), "V_MA_ARTICULOS"))
                e.usaLike =
                    Cfg(QStringLiteral("UsaConsultaLIKE")).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive)
                    == 0;
            r = armarConsultaLike(e);
        }))
        return;
    if (!r.aviso.isEmpty())
        platform::MsgBox(r.aviso, r.avisoEstilo, kTitulo);
    if (r.sentencia.isEmpty())
        return;
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    if (!d)
        return;
    if (!paso([&] {
            d->MultiSeleccion = false;
            d->CamposRetorno = r.camposRetorno;
            d->CampoClave = r.campoClave;
            d->ClaveElegida.clear(); // a run that fails chooses nothing
            d->ValoresRetorno.clear();
            QStringList coleccion = d->CamposRetorno;
            d->EjecutarConsulta(r.sentencia, r.conColeccion ? &coleccion : nullptr);
        }))
        return;
    const QString K = d->ClaveElegida.trimmed();
    if (r.caso == ConsultaLike::Destinatarios) {
        if (K.isEmpty()) {
            Clave.clear();
            return;
        }
        Clave = K.mid(4, 16).trimmed();
        Extra1 = K.mid(20, 6).trimmed();
        Extra3 = K.left(4).trimmed();
        Extra2.clear();
        return;
    }
    Clave = K;
    if (r.caso == ConsultaLike::Tropa)
        Extra1 = d->ValoresRetorno.value(1).trimmed();
}

} // namespace lookup
