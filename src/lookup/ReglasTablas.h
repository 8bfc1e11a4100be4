#pragma once
// Name rules shared by the lookup control's set-up and the per-table lookup
// dialog: case-blind comparisons, the table lists whose code column is
// derived from the name, and that derivation.
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace lookup::reglas {

inline bool es(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

inline bool esUno(const QString &a, std::initializer_list<const char *> lista)
{
    for (const char *b : lista)
        if (es(a, b))
            return true;
    return false;
}

// "ID" + the name after its first `desde` characters, a final S dropped,
// in the caller's letter case.
inline QString idDe(const QString &nombre, int desde, bool quitarS = true)
{
    QString r = nombre.mid(desde);
    if (quitarS && r.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        r.chop(1);
    return QStringLiteral("ID") + r;
}

inline constexpr std::initializer_list<const char *> kListaA = {
    "V_TA_ORIGEN",   "V_TA_DESTINO",      "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock",
    "V_TA_Rubros",   "V_TA_TipoArticulo", "V_TA_Unidad",    "V_TA_Tareas",   "V_TA_Tecnicos",
    "V_TA_Deposito", "V_TA_MotivoCpra",   "V_TA_MotivoVta", "V_TA_Bancos",   "V_TA_Cajas"};
inline constexpr std::initializer_list<const char *> kListaP = {
    "P_TA_EstadoCivil",    "P_TA_Parentesco",     "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs",      "P_TA_IDIOMAS",
    "P_TA_Areas",          "P_TA_EstadoBusqueda", "P_TA_Grupos",           "P_TA_MotivoEgreso", "P_TA_ObraSocial",
    "P_TA_ZONARESIDENCIA", "P_MA_Empresas",       "P_TA_FormasDePago",     "P_TA_CentroMedico", "P_TA_Categorizacion",
    "P_TA_CONOCIMIENTOS",  "P_TA_NIVELESTUDIO"};
inline constexpr std::initializer_list<const char *> kListaT = {"TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock",
                                                                "TA_Deposito", "TA_Categoria"};

// Description and code columns of the three lists (false: not a list name).
inline bool camposDeLista(const QString &n, QString *desc, QString *codigo)
{
    if (esUno(n, kListaA)) {
        *codigo = es(n, "V_TA_CPRA_VTA") ? QStringLiteral("IDCOND_CPRA_VTA")
            : es(n, "V_TA_TipoArticulo") ? QStringLiteral("IDTIPO")
            : es(n, "V_TA_Cajas")        ? QStringLiteral("IDCajas")
                                         : idDe(n, 5);
        *desc = es(n, "V_TA_Tecnicos") ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION");
        return true;
    }
    if (esUno(n, kListaP)) {
        *codigo = idDe(n, 5, !es(n, "P_TA_Areas"));
        *desc = es(n, "P_MA_Empresas") ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion");
        return true;
    }
    if (esUno(n, kListaT)) {
        *codigo = es(n, "TA_TipoArticulo") ? QStringLiteral("IDTIPO") : idDe(n, 3);
        *desc = QStringLiteral("DESCRIPCION");
        return true;
    }
    return false;
}

// Columns of a master table by its first six characters (upper case):
// description, code and secondary column.
inline void camposDeMaestro(const QString &up6, QString *desc, QString *codigo, QString *secundario)
{
    *codigo = QStringLiteral("Codigo");
    if (QStringList{"MA_PRO", "MA_VEN", "MA_TRA", "MA_CON", "MA_AGE"}.contains(up6)) {
        *desc = *secundario = QStringLiteral("Razon_Social");
    } else if (up6 == QLatin1String("MA_CLI")) {
        *desc = QStringLiteral("Razon_Social");
        *secundario = QStringLiteral("Codigo_sucursal");
    } else {
        *desc = *secundario = QStringLiteral("Descripcion");
    }
}

} // namespace lookup::reglas
