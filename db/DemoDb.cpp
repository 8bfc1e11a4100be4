#include "DemoDb.h"
#include "DemoDbDocumentos.h"
#include "DemoDbEnvios.h"
#include "DemoDbImpresionDocumentos.h"
#include "DemoDbRecibos.h"

#include "DbScripts.h"
#include "EscritorDemo.h"
#include "PasswordCodec.h"
#include "SchemaVersion.h"
#include "Prng.h"
#include "ProcRunner.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <numeric>
#include <variant>
#include <vector>

namespace demodb {

namespace {

// ---------------------------------------------------------------- helpers

std::string code4(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", n);
    return buf;
}

std::string fmt(const char *pattern, long long n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

// A company's CUIT "30-<eight digits>-<check digit>"; a number whose check
// digit would be 10 takes the prefix 33 and the digit 9, as the tax agency
// gives them.
std::string cuitDeEmpresa(long long cuerpo)
{
    static const int pesos[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    const std::string digitos = fmt("30%08lld", cuerpo);
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += (digitos[size_t(i)] - '0') * pesos[i];
    const int verificador = (11 - suma % 11) % 11;
    if (verificador == 10)
        return fmt("33-%08lld-9", cuerpo);
    return fmt("30-%08lld-", cuerpo) + std::to_string(verificador);
}

double round2(double v)
{
    return std::nearbyint(v * 100.0) / 100.0;
}

// A sales document's total: its lines' prices are without VAT, every article
// at 21%, the VAT worked out on the document's net and rounded to the cent.
double totalConIva(double neto)
{
    const long long centavos = std::llround(neto * 100.0);
    const long long iva = (centavos * 21 + (centavos < 0 ? -50 : 50)) / 100;
    return double(centavos + iva) / 100.0;
}

// Days since 1970-01-01 <-> ISO text (proleptic Gregorian calendar).
int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
    int y, m, d;
};

Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int y = int(yoe) + int(era) * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2), m, d};
}

std::string isoDate(int64_t days)
{
    const Civil c = civilFromDays(days);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.y, c.m, c.d);
    return buf;
}

// The generated file, open while it is written (journal and syncing off: an
// interrupted run leaves only a temporary file behind).
class Db {
public:
    ~Db()
    {
        if (m_db)
            sqlite3_close(m_db);
    }
    bool open(const std::string &path, std::string *error)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            *error = "cannot create " + path;
            return false;
        }
        return Escritor(m_db, error)
            .guion("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

bool runFiles(sqlite3 *db, const std::vector<SqlFile> &files, std::string *error)
{
    for (const SqlFile &f : files) {
        if (!Escritor(db, error).guion(f.text)) {
            *error = f.name + ": " + *error;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- fixed data

// The company's CUIT (the configuration's and its business units'), with
// its check digit: it is printed on every document and carried in every QR.
const char *const kCuitEmpresa = "30-71234569-8";

const char *const kRubros[] = {"ALMACEN",      "BEBIDAS",  "LACTEOS",    "LIMPIEZA",  "PERFUMERIA", "FERRETERIA",
                               "ELECTRICIDAD", "LIBRERIA", "CONGELADOS", "PANADERIA", "GOLOSINAS",  "MASCOTAS"};
// Level-1 family of each heading (index into kFamilias1).
const int kRubroFamilia[] = {0, 1, 0, 2, 2, 3, 3, 4, 0, 0, 0, 4};
const char *const kProductos[][5] = {
    {"ARROZ LARGO FINO", "FIDEOS SPAGHETTI", "HARINA 000", "AZUCAR COMUN", "YERBA MATE"},
    {"AGUA MINERAL", "GASEOSA COLA", "JUGO DE NARANJA", "CERVEZA RUBIA", "VINO TINTO MALBEC"},
    {"LECHE ENTERA", "YOGUR BEBIBLE", "QUESO CREMOSO", "MANTECA", "DULCE DE LECHE"},
    {"DETERGENTE", "LAVANDINA", "JABON EN POLVO", "LIMPIADOR DE PISOS", "ESPONJA MULTIUSO"},
    {"SHAMPOO", "JABON DE TOCADOR", "CREMA DENTAL", "DESODORANTE", "PAPEL HIGIENICO"},
    {"TORNILLO AUTOPERFORANTE", "CLAVO PUNTA PARIS", "CINTA AISLANTE", "PINCEL", "LIJA AL AGUA"},
    {"LAMPARA LED", "CABLE UNIPOLAR", "TOMACORRIENTE", "PILA ALCALINA", "ZAPATILLA ELECTRICA"},
    {"CUADERNO TAPA DURA", "LAPICERA AZUL", "RESMA A4", "CARPETA N3", "CORRECTOR"},
    {"HAMBURGUESA", "PAPAS PREFRITAS", "HELADO", "VEGETALES MIX", "PIZZA CONGELADA"},
    {"PAN LACTAL", "GALLETITAS DE AGUA", "BUDIN", "TOSTADAS", "PAN RALLADO"},
    {"CHOCOLATE CON LECHE", "CARAMELOS SURTIDOS", "ALFAJOR TRIPLE", "CHICLES", "TURRON"},
    {"ALIMENTO PERRO ADULTO", "ALIMENTO GATO", "ARENA SANITARIA", "SNACK PARA PERRO", "COLLAR"}};
const char *const kPresentaciones[] = {"X 1 KG", "X 500 G", "X 1.5 L", "X 2 L",    "X 12 UN",
                                       "X 6 UN", "X 250 G", "X 1 UN",  "X 750 ML", "X 3 KG"};
const char *const kMarcas[] = {"DON ALFREDO", "LA PAMPEANA",  "SOL DEL SUR",  "ANDINA",     "CAMPO NORTE",
                               "EL CEIBO",    "DELTA",        "TRES ARROYOS", "LOS ALAMOS", "RIO LIMAY",
                               "PUNTA ALTA",  "VALLE FERTIL", "SANTA INES",   "CUMBRE",     "MARCA PROPIA"};
const char *const kFamilias1[] = {"ALIMENTOS", "BEBIDAS", "LIMPIEZA E HIGIENE", "BAZAR Y FERRETERIA", "VARIOS"};
const char *const kFamilias2[] = {"LINEA SECOS", "LINEA FRESCOS", "LINEA IMPORTADOS"};
const char *const kFamilias3[] = {"ECONOMICA", "ESTANDAR", "PREMIUM"};
const char *const kProvincias[] = {"BUENOS AIRES", "CORDOBA",    "SANTA FE", "MENDOZA",
                                   "TUCUMAN",      "ENTRE RIOS", "SALTA",    "NEUQUEN"};
const char *const kLocalidades[] = {"LA PLATA", "CORDOBA", "ROSARIO", "MENDOZA", "SAN MIGUEL DE TUCUMAN",
                                    "PARANA",   "SALTA",   "NEUQUEN"};
const char *const kZonas[] = {"NORTE", "SUR", "ESTE", "OESTE", "CENTRO", "INTERIOR"};
const char *const kCategorias[] = {"MAYORISTA", "MINORISTA", "SUPERMERCADO", "GASTRONOMIA", "INSTITUCIONAL"};
const char *const kVendedores[] = {"GOMEZ, MARIA",  "PEREZ, JUAN",   "FERNANDEZ, LAURA", "LOPEZ, DIEGO",
                                   "MARTINEZ, ANA", "ROMERO, PABLO", "SOSA, CAROLINA",   "DIAZ, MARTIN"};
const char *const kRubroCliente[] = {"ALMACEN",      "AUTOSERVICIO", "KIOSCO",    "DISTRIBUIDORA", "RESTAURANTE",
                                     "SUPERMERCADO", "FERRETERIA",   "DIETETICA", "PANADERIA",     "HOTEL"};
const char *const kApellidos[] = {"ACOSTA",  "BENITEZ", "CASTRO", "DOMINGUEZ", "ESPINOSA", "FLORES", "GIMENEZ",
                                  "HERRERA", "IBARRA",  "JUAREZ", "LEDESMA",   "MEDINA",   "NUÑEZ",  "ORTIZ",
                                  "PAEZ",    "QUIROGA", "RIOS",   "SUAREZ",    "TORRES",   "VEGA"};
const char *const kCondVta[] = {"CONTADO", "CUENTA CORRIENTE 30 DIAS", "CUENTA CORRIENTE 60 DIAS", "TARJETA"};
const int kCondVtaDias[] = {0, 30, 60, 0};
const char *const kUnidades[] = {"UNIDAD", "KILOGRAMO", "LITRO", "CAJA X 12"};
const char *const kNomPClase[] = {"PUBLICO", "MAYORISTA", "DISTRIBUIDOR", "ESPECIAL", "OFERTA", "INSTITUCIONAL",
                                  "",        ""};
const double kClaseFactor[] = {1.0, 0.9, 0.85, 0.95, 0.8, 0.92, 1.1, 1.2};

constexpr int kFirstYear = 2024;
constexpr int kYears = 2;
constexpr int kDepositos = 4; // 1, 2: business unit 1; 3, 4: business unit 2

// ---------------------------------------------------------------- generator

struct Article {
    std::string code;
    std::string moneda;
    double costo;   // in the article's currency
    double precio1; // in the article's currency
};

struct Customer {
    std::string code;
    int vendedor;
    int condVta;
    bool inscripto;
};

class Generator {
public:
    Generator(sqlite3 *db, Size size, uint64_t seed) : m_db(db), m_spec(sizeSpec(size)), m_rng(seed) {}

    bool run(std::string *error)
    {
        m_firstDay = daysFromCivil(kFirstYear, 1, 1);
        m_days = int(daysFromCivil(kFirstYear + kYears, 1, 1) - m_firstDay);
        configuration();
        users();
        codeTables();
        families();
        accounts();
        articles();
        rates();
        sales();
        confidential();
        lookups();
        for (const std::string &e : m_errors) {
            if (!e.empty()) {
                *error = e;
                return false;
            }
        }
        return true;
    }

private:
    void keep(const Filas &ins) { m_errors.push_back(ins.error()); }

    void configuration()
    {
        Filas cfg(m_db, "TA_CONFIGURACION", {"GRUPO", "CLAVE", "VALOR", "ValorAux", "PoliticaNegocio"});
        auto key = [&](const std::string &k, const std::string &v) { cfg.row({S("DATOS"), S(k), S(v), S(""), I(0)}); };
        key("NOMBRE", "CORVIX DEMO S.A.");
        key("CUIT", kCuitEmpresa);
        key("CONDIVAEMPRESA", "1");
        key("INICIOACTIVIDADES", "01/03/2010");
        key("NROINGRESOSBRUTOS", "901-123456-7");
        key("CALLE", "AV. SAN MARTIN");
        key("NUMERO", "1450");
        key("PISO", "2");
        key("DEPARTAMENTO", "B");
        key("INICIO_ACTIVIDADES_UN_2", "15/08/2018");
        key("INGRESOS_BRUTOS_UN_2", "901-654321-0");
        key("CONDICIONIVA_UN_2", "1");
        key("DOMICILIO_UN_2", "RUTA 9 KM 12, ROSARIO");
        key("PERIODO", "2");
        for (int n = 1; n <= 6; ++n)
            key("FLIA_NIVEL" + std::to_string(n), n <= 3 ? "2" : "0");
        key("STOCK_GRUPO1_DEPOSITOS", "1,2");
        key("STOCK_GRUPO2_DEPOSITOS", "3,4");
        key("STOCK_GRUPO3_DEPOSITOS", "1,3");
        key("STOCK_GRUPO4_DEPOSITOS", "2,4");
        // The per-deposit rows the profitability request writes from the
        // lists above (deposit code, trimmed), so the grouped view has data
        // before the first such request.
        const int groups[4][2] = {{1, 2}, {3, 4}, {1, 3}, {2, 4}};
        for (int n = 0; n < 4; ++n)
            for (int i = 0; i < 2; ++i)
                key("STOCK_GRUPO" + std::to_string(n + 1) + "_DEPOSITOS_" + std::to_string(i),
                    std::to_string(groups[n][i]));
        key("RKGVTAS_SELECTCOLS", "SI");
        for (int n = 1; n <= 8; ++n)
            key("NOM_PCLASE" + std::to_string(n), kNomPClase[n - 1]);
        key("MOSTRARSTOCKENCONSULTAS", "NO");
        key("TITULOCLIENTES", "Clientes");
        key("TITULOPROVEEDORES", "Proveedores");
        key("EXIGECLAVECONSULTALIKEARTICULOS", "NO");
        key("USACONSULTALIKE", "SI");
        key("CANTIDADDECIMALES", "2");
        key("CANTIDADDECIMALESVENTAS", "2");
        key("SS_CONFIDENCIALIDAD", "SI");
        key("USAMULTILESMONEDAS", "SI");
        key("USAFACTURAPROFORMA", "NO");
        key("USACCOSTO", "NO");
        key("USA_STK_STOCK_UDKG", "NO");
        key("UNIDADDEMEDIDA_M3", "");
        key("UNIDADDEMEDIDA_BL", "");
        key("UNIDADDEMEDIDA_KG", code4(2));
        key("RAZONSOCIALPORUNEG", "NO");
        key("VALIDACODIGOBARRA", "NO");
        key("CFONDO", "16774118");
        key("CLETRA", "0");
        key("MODULOORDENDETRABAJO", "NO");
        key("V_MODIFICACPRECIO", "NO");
        key("C_MODIFICACPRECIO", "NO");
        key("MADERERA", "NO");
        for (const char *k :
             {"MAD_TIRAS", "MAD_P2", "MAD_ML", "MAD_M2", "MAD_HOJAS", "MAD_ML_P2", "MAD_M2_P2", "MAD_ML_M2"})
            key(k, "");
        key("CUENTACTRODIST", "");
        key("MAXDTO", "15");
        key("MAXDTOPROFORMA", "10");
        key("PIDECLAVE_STOCKNEG", "NO");
        key("PIDECLAVE_MARKUPBASE", "NO");
        key("PIDECLAVE_LIMITECREDITO", "NO");
        key("SS_BLOQUEOACTIVO", "NO");
        key("UTILIZARFECHADIA", "NO");
        key("ASIGNACIONAUTOMATICADELOTEING", "NO");
        key("ASIGNACIONAUTOMATICADELOTEINGOP", "NO");
        key("TOP_DEFAULT", "1000");
        key("THEME", "1");
        key("DESHABILITABUSQUEDACODIGO", "NO");
        key("DESHABILITABUSQUEDACODIGOART", "NO");
        keep(cfg);

        Filas ej(m_db, "MV_EJERCICIOS", {"PERIODO", "DESCRIPCION", "\"Fecha DESDE\"", "\"Fecha Hasta\""});
        for (int p = 1; p <= kYears + 1; ++p) {
            const int y = kFirstYear + p - 1;
            ej.row({I(p), S("EJERCICIO " + std::to_string(y)), S(std::to_string(y) + "-01-01"),
                    S(std::to_string(y) + "-12-31")});
        }
        keep(ej);
    }

    void users()
    {
        Filas u(
            m_db, "TA_USUARIOS",
            {"Nombre", "SISTEMA", "PassWord", "Administrador", "UNegocio", "verproforma", "clasepusa", "IdVendedor"});
        u.row({S("ADMIN"), S("tq300xm"), S(platform::passwordEncode(QStringLiteral("admin")).toStdString()), I(1),
               S(code4(1)), I(0), S("1,2,3,4,5,6,7,8"), N});
        u.row({S("VENDEDOR"), S("tq300xm"), S(platform::passwordEncode(QStringLiteral("vendedor")).toStdString()), I(0),
               S(code4(1)), I(0), S("1,2"), S(code4(1))});
        keep(u);
        Filas menu(m_db, "TA_MENU", {"Clave", "Proceso", "Nombre"});
        menu.row({S("R0101"), S("RP_CORVIX"), S("RANKING DE VENTAS")});
        menu.row({S("D010301"), S("ALTA DIRECTA TABLAS"), S("ALTA DIRECTA DE TABLAS")});
        menu.row({S("D010180"), S("ALTA DIRECTA MANTENIMIENTOS"), S("ALTA DIRECTA DE MANTENIMIENTOS")});
        menu.row({S("D010160"), S("ALTA DIRECTA VENDEDORES"), S("ALTA DIRECTA DE VENDEDORES")});
        keep(menu);
        Filas t(m_db, "TA_TAREAS", {"USUARIO", "TAREA"});
        for (const char *task : {"R0101", "D010301", "D010180", "D010160"})
            t.row({S("ADMIN"), S(task)});
        t.row({S("VENDEDOR"), S("R0101")});
        keep(t);
    }

    void simple(const std::string &table, const char *codeCol, const char *const *names, int count)
    {
        Filas ins(m_db, table, {codeCol, "DESCRIPCION"});
        for (int i = 0; i < count; ++i)
            ins.row({S(code4(i + 1)), S(names[i])});
        keep(ins);
    }

    void codeTables()
    {
        Filas mon(m_db, "TA_MONEDAS", {"IdMoneda", "DESCRIPCION", "SIMBOLO", "COTIZACION", "LOCAL"});
        mon.row({S(code4(1)), S("PESOS"), S("$"), R(1.0), I(1)});
        mon.row({S(code4(2)), S("DOLARES"), S("U$S"), R(rate(m_days - 1)), I(0)});
        keep(mon);

        Filas un(m_db, "TA_UNIDADNEGOCIO", {"CODIGO", "DESCRIPCION", "razon_social", "Cuit", "PDV"});
        un.row({S(code4(1)), S("CASA CENTRAL"), S("CORVIX DEMO S.A."), S(kCuitEmpresa), S("0001")});
        un.row({S(code4(2)), S("SUCURSAL ROSARIO"), S("CORVIX DEMO S.A."), S(kCuitEmpresa), S("0002")});
        keep(un);

        Filas dep(m_db, "TA_DEPOSITO", {"IDDeposito", "DESCRIPCION", "UNegocio", "CONFIDENCIAL"});
        dep.row({S(code4(1)), S("DEPOSITO CENTRAL"), S(code4(1)), I(0)});
        dep.row({S(code4(2)), S("DEPOSITO NORTE"), S(code4(1)), I(0)});
        dep.row({S(code4(3)), S("DEPOSITO ROSARIO"), S(code4(2)), I(0)});
        dep.row({S(code4(4)), S("DEPOSITO SUR"), S(code4(2)), I(0)});
        dep.row({S(code4(5)), S("DEPOSITO RESERVADO"), S(code4(1)), I(1)});
        keep(dep);

        simple("TA_RUBROS", "IDRubro", kRubros, 12);
        simple("TA_TIPOARTICULO", "IDTIPO", kMarcas, 15);
        simple("TA_CATEGORIA", "IDCATEGORIA", kCategorias, 5);
        simple("TA_ESTADOS", "CODIGO", kProvincias, 8);
        simple("TA_ZONAS", "CODIGO", kZonas, 6);
        simple("TA_UNIDAD", "IDUnidad", kUnidades, 4);

        Filas ven(m_db, "TA_VENDEDORES", {"IDVENDEDOR", "NOMBRE", "DESCRIPCION", "Email"});
        for (int i = 0; i < 8; ++i)
            ven.row({S(code4(i + 1)), S(kVendedores[i]), S(kVendedores[i]),
                     S("vendedor" + std::to_string(i + 1) + "@corvix-demo.example")});
        keep(ven);

        Filas cv(
            m_db, "TA_CPRA_VTA",
            {"IDCOND_CPRA_VTA", "DESCRIPCION", "CantidadDias", "HabilitadoPara", "DtoMaximo", "FechaHora_Grabacion"});
        for (int i = 0; i < 4; ++i)
            cv.row({S(code4(i + 1)), S(kCondVta[i]), I(kCondVtaDias[i]), S("VC"), R(100.0), S("2023-12-01")});
        keep(cv);

        Filas eq(m_db, "S_TA_EQUIV", {"IDUNIDAD", "IDUNIDAD_EQUIV", "FACTOR"});
        for (int i = 1; i <= 4; ++i)
            eq.row({S(code4(i)), S(code4(i)), R(1.0)});
        eq.row({S(code4(4)), S(code4(1)), R(12.0)});
        keep(eq);

        Filas cp(m_db, "TA_COMPROBANTES", {"CODIGO", "DESCRIPCION", "SIGNO", "ESTADISTICA"});
        Filas cp2(m_db, "TA_Cpte", {"CODIGO", "DESCRIPCION"});
        const struct {
            const char *code, *name;
            int sign;
            const char *stat;
        } types[] = {{"FC", "FACTURA", 1, "V"}, {"NC", "NOTA DE CREDITO", -1, "V"}, {"ND", "NOTA DE DEBITO", 1, ""},
                     {"RM", "REMITO", 1, ""},   {"PR", "PRESUPUESTO", 1, ""},       {"OT", "ORDEN DE TRABAJO", 1, ""},
                     {"REC", "RECIBO", 1, ""},  {"OPG", "ORDEN DE PAGO", 1, ""}};
        for (const auto &t : types) {
            cp.row({S(t.code), S(t.name), I(t.sign), S(t.stat)});
            cp2.row({S(t.code), S(t.name)});
        }
        keep(cp);
        keep(cp2);

        Filas pc(m_db, "MA_PRECIOSCAB", {"IdLista", "NOMBRE", "TIPOLISTA", "IdMoneda"});
        pc.row({S(code4(1)), S("LISTA MAYORISTA"), S("V"), S(code4(1))});
        pc.row({S(code4(2)), S("LISTA MINORISTA"), S("V"), S(code4(1))});
        pc.row({S(code4(3)), S("LISTA COMPRAS"), S("C"), S(code4(1))});
        keep(pc);
    }

    void families()
    {
        Filas f(m_db, "TA_FAMILIAS", {"IDFAMILIA", "DESCRIPCION", "NIVEL", "CONFIDENCIAL"});
        for (int a = 0; a < 5; ++a) {
            const std::string c1 = fmt("%02lld", a + 1);
            f.row({S(c1), S(kFamilias1[a]), I(1), I(0)});
            for (int b = 0; b < 3; ++b) {
                const std::string c2 = c1 + fmt("%02lld", b + 1);
                f.row({S(c2), S(std::string(kFamilias1[a]) + " - " + kFamilias2[b]), I(2), I(0)});
                for (int c = 0; c < 3; ++c)
                    f.row({S(c2 + fmt("%02lld", c + 1)),
                           S(std::string(kFamilias1[a]) + " - " + kFamilias2[b] + " - " + kFamilias3[c]), I(3), I(0)});
            }
        }
        keep(f);
    }

    void accounts()
    {
        Filas acc(m_db, "MA_CUENTAS",
                  {"Codigo", "CodigoOpcional", "Descripcion", "Razon_Social", "TipoCuenta", "Cuit", "CondIva",
                   "Domicilio", "Localidad", "Telefono", "Email", "IdVendedor", "IDCOND_CPRA_VTA", "Dada_De_Baja",
                   "CONFIDENCIAL", "NUMERO_DOCUMENTO", "CONTACTO"});
        Filas adic(m_db, "MA_CUENTASADIC", {"Codigo", "PROVINCIA", "ZONA", "IdCategoria"});
        for (int i = 0; i < m_spec.customers; ++i) {
            const std::string code = fmt("C%05lld", i + 1);
            const int prov = m_rng.skewed(8, 1.6);
            const std::string name = std::string(kRubroCliente[m_rng.below(10)]) + " " + kApellidos[m_rng.below(20)]
                + (m_rng.chance(0.5) ? " S.R.L." : " S.A.");
            Customer c{code, m_rng.below(8), m_rng.below(4), m_rng.chance(0.6)};
            const int64_t dni = 50000000 + m_rng.below(40000000);
            m_rng.below(10); // the draw of the check digit, kept so that the rest of the data stays the same
            acc.row(
                {S(code), S(fmt("%06lld", 200000 + i + 1)), S(name), S(name), S("C"), S(cuitDeEmpresa(dni)),
                 S(code4(c.inscripto ? 1 : 6)),
                 S("CALLE " + std::to_string(m_rng.between(1, 200)) + " N " + std::to_string(m_rng.between(10, 3999))),
                 S(kLocalidades[prov]), S(fmt("0341-4%06lld", m_rng.below(1000000))),
                 S("cliente" + std::to_string(i + 1) + "@correo.example"), S(code4(c.vendedor + 1)),
                 S(code4(c.condVta + 1)), I(i % 97 == 96 ? 1 : 0), I(0), S(fmt("%08lld", dni)),
                 S(std::string("SR. ") + kApellidos[i % 20])});
            adic.row({S(code), S(code4(prov + 1)), S(code4(m_rng.below(6) + 1)), S(code4(m_rng.skewed(5, 1.3) + 1))});
            m_customers.push_back(c);
        }
        for (int i = 0; i < m_spec.suppliers; ++i) {
            const std::string code = fmt("P%05lld", i + 1);
            const std::string name =
                std::string("DISTRIBUIDORA ") + kApellidos[i % 20] + " " + std::to_string(i / 20 + 1) + " S.A.";
            const long long cuerpo = 60000000 + m_rng.below(30000000);
            m_rng.below(10); // the draw of the check digit, kept so that the rest of the data stays the same
            acc.row({S(code), S(fmt("%06lld", 400000 + i + 1)), S(name), S(name), S("P"), S(cuitDeEmpresa(cuerpo)),
                     S(code4(1)), S("PARQUE INDUSTRIAL LOTE " + std::to_string(i + 1)), S(kLocalidades[i % 8]),
                     S(fmt("011-4%06lld", m_rng.below(1000000))),
                     S("ventas@proveedor" + std::to_string(i + 1) + ".example"), N, S(code4(2)), I(0), I(0), N, N});
        }
        // A small accounting plan, one account confidential.
        const struct {
            const char *code, *name;
            int conf;
        } plan[] = {{"1.1.1.01", "CAJA", 0},
                    {"1.1.1.02", "BANCO CUENTA CORRIENTE", 0},
                    {"1.1.3.01", "DEUDORES POR VENTAS", 0},
                    {"2.1.1.01", "PROVEEDORES", 0},
                    {"4.1.1.01", "VENTAS", 0},
                    {"5.1.1.01", "COSTO DE MERCADERIA VENDIDA", 0},
                    {"5.2.1.01", "HONORARIOS DIRECTORIO", 1}};
        for (const auto &p : plan)
            acc.row({S(p.code), N, S(p.name), S(p.name), S("A"), N, N, N, N, N, N, N, N, I(0), I(p.conf), N, N});
        keep(acc);
        keep(adic);
    }

    static std::string ean13(int64_t body12)
    {
        std::string s = fmt("%012lld", body12);
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (s[size_t(i)] - '0') * (i % 2 ? 3 : 1);
        return s + char('0' + (10 - sum % 10) % 10);
    }

    void articles()
    {
        Filas art(m_db, "MA_ARTICULOS",
                  {"IdArticulo",
                   "DESCRIPCION",
                   "DESCRIPABREV",
                   "PRESENTACION",
                   "IDRUBRO",
                   "IDTIPO",
                   "IDFAMILIA",
                   "IDUNIDAD",
                   "CODIGOBARRA",
                   "CodigoBarraDun",
                   "CodigoArtProveedor",
                   "CUENTAPROVEEDOR",
                   "IdVendedor",
                   "IdMoneda",
                   "COSTO",
                   "PRECIO1",
                   "PRECIO2",
                   "PRECIO3",
                   "PRECIO4",
                   "PRECIO5",
                   "PRECIO6",
                   "PRECIO7",
                   "PRECIO8",
                   "SUSPENDIDO"});
        Filas precio(m_db, "MA_PRECIOS",
                     {"IdLista", "IdArticulo", "IDARTICULOPROVEEDOR", "PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4",
                      "PRECIO5", "PRECIO6", "PRECIO7", "PRECIO8"});
        Filas stock(m_db, "MA_STOCK", {"IdArticulo", "IdDeposito", "Stock", "PuntoPedido"});
        for (int i = 0; i < m_spec.articles; ++i) {
            const int rubro = m_rng.below(12);
            const int prod = m_rng.below(5);
            const int pres = m_rng.below(10);
            const int marca = m_rng.skewed(15, 1.4);
            const std::string code = std::to_string(100001 + i);
            const std::string desc =
                std::string(kProductos[rubro][prod]) + " " + kMarcas[marca] + " " + kPresentaciones[pres];
            const std::string familia = fmt("%02lld", kRubroFamilia[rubro] + 1) + fmt("%02lld", m_rng.below(3) + 1)
                + fmt("%02lld", m_rng.below(3) + 1);
            const int unidad =
                pres == 0 || pres == 9 ? 2 : (pres == 2 || pres == 3 || pres == 8 ? 3 : (pres == 4 ? 4 : 1));
            const bool dolar = m_rng.chance(0.1);
            const double costo =
                dolar ? round2(0.5 * std::exp(m_rng.real() * 4.0)) : round2(60.0 * std::exp(m_rng.real() * 5.5));
            const double precio1 = round2(costo * (1.35 + 0.45 * m_rng.real()));
            const int proveedor = m_rng.below(m_spec.suppliers);
            const std::string artProv = "PR-" + fmt("%07lld", 1000000 + i * 7 % 999983);
            double p[8];
            for (int k = 0; k < 8; ++k)
                p[k] = round2(precio1 * kClaseFactor[k]);
            art.row({S(code),
                     S(desc),
                     S(desc.substr(0, 20)),
                     S(kPresentaciones[pres]),
                     S(code4(rubro + 1)),
                     S(code4(marca + 1)),
                     S(familia),
                     S(code4(unidad)),
                     S(ean13(779000000000LL + 100001 + i)),
                     unidad == 4 ? S(ean13(179000000000LL + 100001 + i)) : N,
                     S(artProv),
                     S(fmt("P%05lld", proveedor + 1)),
                     S(code4(m_rng.below(8) + 1)),
                     S(code4(dolar ? 2 : 1)),
                     R(costo),
                     R(p[0]),
                     R(p[1]),
                     R(p[2]),
                     R(p[3]),
                     R(p[4]),
                     R(p[5]),
                     R(p[6]),
                     R(p[7]),
                     I(i % 151 == 150 ? 1 : 0)});
            precio.row(
                {S(code4(1)), S(code), N, R(p[1]), R(p[1]), R(p[2]), R(p[3]), R(p[4]), R(p[5]), R(p[6]), R(p[7])});
            precio.row({S(code4(2)), S(code), N, R(round2(p[0] * 1.05)), R(p[1]), R(p[2]), R(p[3]), R(p[4]), R(p[5]),
                        R(p[6]), R(p[7])});
            precio.row({S(code4(3)), S(code), S(artProv), R(costo), R(costo), R(costo), R(costo), R(costo), R(costo),
                        R(costo), R(costo)});
            stock.row({S(code), S(code4(1)), R(double(m_rng.below(500))), R(20.0)});
            stock.row({S(code), S(code4(3)), R(double(m_rng.below(200))), R(10.0)});
            m_articles.push_back({code, code4(dolar ? 2 : 1), costo, precio1});
        }
        keep(art);
        keep(precio);
        keep(stock);
    }

    // The dollar's rate on day d of the period (rising, with a small wobble).
    double rate(int d) const
    {
        return round2(820.0 * (1.0 + 0.45 * d / double(m_days)) * (1.0 + 0.01 * std::sin(d / 9.0)));
    }

    void rates()
    {
        Filas cot(m_db, "TA_COTIZACIONES", {"IdMoneda", "FECHA", "COTIZACION"});
        for (int d = 0; d < m_days; ++d)
            cot.row({S(code4(2)), S(isoDate(m_firstDay + d)), R(rate(d))});
        keep(cot);
    }

    // Weight of a day: seasonality (December high, February low), weekday
    // (no Sundays, half Saturdays) and growth over the period.
    double dayWeight(int d) const
    {
        const int64_t day = m_firstDay + d;
        const Civil c = civilFromDays(day);
        const int weekday = int((day + 4) % 7); // 0 Sunday
        if (weekday == 0)
            return 0.0;
        const double season = 1.0 + 0.35 * std::cos(2.0 * M_PI * (c.m - 12) / 12.0);
        return season * (weekday == 6 ? 0.5 : 1.0) * (1.0 + 0.15 * d / double(m_days));
    }

    void sales()
    {
        std::vector<double> cumulative(static_cast<size_t>(m_days));
        double total = 0;
        for (int d = 0; d < m_days; ++d)
            cumulative[size_t(d)] = (total += dayWeight(d));

        // Documents: (day, credit note?) drawn first, then numbered in date order.
        struct Doc {
            int day;
            bool credit;
            int lines;
        };
        std::vector<Doc> docs;
        for (int lines = 0; lines < m_spec.lines;) {
            const double u = m_rng.real() * total;
            const int day = int(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
            const bool credit = m_rng.chance(0.04);
            int n = credit ? m_rng.between(1, 2) : 1 + int(11.0 * std::pow(m_rng.real(), 1.6));
            n = std::min(n, m_spec.lines - lines);
            docs.push_back({std::min(day, m_days - 1), credit, n});
            lines += n;
        }
        std::stable_sort(docs.begin(), docs.end(), [](const Doc &a, const Doc &b) { return a.day < b.day; });

        // Popular articles and customers spread over the masters.
        std::vector<int> artOrder(size_t(m_spec.articles)), custOrder(size_t(m_spec.customers));
        std::iota(artOrder.begin(), artOrder.end(), 0);
        std::iota(custOrder.begin(), custOrder.end(), 0);
        for (size_t i = artOrder.size(); i > 1; --i)
            std::swap(artOrder[i - 1], artOrder[size_t(m_rng.below(int(i)))]);
        for (size_t i = custOrder.size(); i > 1; --i)
            std::swap(custOrder[i - 1], custOrder[size_t(m_rng.below(int(i)))]);

        Filas cab(m_db, "MV_CPTE",
                  {"ID", "TC", "IdComprobante", "IdComplemento", "FECHA", "CUENTA", "IDVENDEDOR", "UNEGOCIO",
                   "IDCOND_CPRA_VTA", "IdMoneda", "COTIZACION", "TOTAL", "ANULADO"});
        Filas item(m_db, "MV_CPTE_ITEMS",
                   {"ID", "IdCpte", "RENGLON", "IDARTICULO", "IDDEPOSITO", "CANTIDAD", "PRECIO", "COSTO"});
        int64_t itemId = 0;
        int numbers[2][2][2] = {}; // [credit][unit][letter B]
        for (size_t k = 0; k < docs.size(); ++k) {
            const Doc &doc = docs[k];
            const int unit = m_rng.chance(0.7) ? 0 : 1;
            const int ci = custOrder[size_t(m_rng.skewed(m_spec.customers, 2.2))];
            const Customer &cust = m_customers[size_t(ci)];
            const int vendedor = m_rng.chance(0.85) ? cust.vendedor : m_rng.below(8);
            const bool dolar = m_rng.chance(0.12);
            const double docRate = dolar ? rate(doc.day) : 1.0;
            const int letter = cust.inscripto ? 0 : 1;
            const int number = ++numbers[doc.credit][unit][letter];
            const std::string id = fmt("%04lld", unit + 1) + fmt("%08lld", number) + (letter ? "B" : "A");
            const int64_t docId = int64_t(k) + 1;
            double docTotal = 0;
            for (int r = 0; r < doc.lines; ++r) {
                const Article &a = m_articles[size_t(artOrder[size_t(m_rng.skewed(m_spec.articles, 2.5))])];
                const double artRate = a.moneda == code4(2) ? rate(doc.day) : 1.0;
                const double qty = double(1 + int(10.0 * std::pow(m_rng.real(), 2.0)));
                const double discount = m_rng.chance(0.2) ? 1.0 - 0.05 * m_rng.between(1, 3) : 1.0;
                const double price = round2(a.precio1 * artRate * discount / docRate);
                const double cost = round2(a.costo * artRate);
                const int deposit = unit * 2 + (m_rng.chance(0.65) ? 1 : 2);
                item.row({I(++itemId), I(docId), I(r + 1), S(a.code), S(code4(deposit)), R(qty), R(price), R(cost)});
                docTotal += qty * price;
            }
            cab.row({I(docId), S(doc.credit ? "NC" : "FC"), S(id), I(0), S(isoDate(m_firstDay + doc.day)), S(cust.code),
                     S(code4(vendedor + 1)), S(code4(unit + 1)), S(code4(cust.condVta + 1)), S(code4(dolar ? 2 : 1)),
                     R(docRate), R(totalConIva(docTotal)), I(k % 113 == 112 ? 1 : 0)});
        }
        keep(cab);
        keep(item);
    }

    void confidential()
    {
        Filas caja(m_db, "TA_CAJAS", {"IDCajas", "DESCRIPCION", "CUENTA", "CONFIDENCIAL"});
        caja.row({S(code4(1)), S("CAJA PRINCIPAL"), S("1.1.1.01"), I(0)});
        caja.row({S(code4(2)), S("CAJA GERENCIA"), S("1.1.1.01"), I(1)});
        keep(caja);
        Filas as(m_db, "MV_ASIENTOS",
                 {"NROASIENTO", "FECHA", "RENGLON", "CUENTA", "DEBE", "HABER", "LEYENDA", "CONFIDENCIAL"});
        as.row({I(1), S("2024-01-31"), I(1), S("1.1.3.01"), R(150000.0), R(0.0), S("VENTAS DEL MES"), I(0)});
        as.row({I(1), S("2024-01-31"), I(2), S("4.1.1.01"), R(0.0), R(150000.0), S("VENTAS DEL MES"), I(0)});
        as.row({I(2), S("2024-01-31"), I(1), S("5.2.1.01"), R(90000.0), R(0.0), S("HONORARIOS"), I(1)});
        as.row({I(2), S("2024-01-31"), I(2), S("1.1.1.02"), R(0.0), R(90000.0), S("HONORARIOS"), I(1)});
        keep(as);
        Filas diario(m_db, "AC_CUENTASDIARIO", {"CUENTA", "FECHA", "DEBE", "HABER", "SALDO", "CONFIDENCIAL"});
        diario.row({S("1.1.3.01"), S("2024-01-31"), R(150000.0), R(0.0), R(150000.0), I(0)});
        diario.row({S("5.2.1.01"), S("2024-01-31"), R(90000.0), R(0.0), R(90000.0), I(1)});
        keep(diario);
        Filas cc(m_db, "AC_CUENTASDIARIO_CCOSTO",
                 {"CUENTA", "IdCCosto", "FECHA", "DEBE", "HABER", "SALDO", "CONFIDENCIAL"});
        cc.row({S("5.1.1.01"), S(code4(1)), S("2024-01-31"), R(80000.0), R(0.0), R(80000.0), I(0)});
        keep(cc);
    }

    void lookups()
    {
        const char *const ccostos[] = {"ADMINISTRACION", "COMERCIAL", "LOGISTICA"};
        simple("TA_CCOSTO", "CODIGO", ccostos, 3);
        const char *const motivos[] = {"VENTA MOSTRADOR", "VENTA REPARTO", "DEVOLUCION"};
        simple("V_TA_MotivoVta", "IDMotivoVta", motivos, 3);
        const char *const bancos[] = {"BANCO DE LA NACION", "BANCO PROVINCIA", "BANCO CIUDAD"};
        simple("V_TA_Bancos", "IDBanco", bancos, 3);
        const char *const paises[] = {"ARGENTINA", "URUGUAY", "CHILE", "PARAGUAY", "BRASIL"};
        simple("TA_PAISES", "CODIGO", paises, 5);
        Filas mp(m_db, "VT_MP_PAGOS", {"CodigoOpcional", "Descripcion"});
        for (const auto &[c, d] :
             {std::pair{"EF", "EFECTIVO"}, {"CH", "CHEQUE"}, {"TR", "TRANSFERENCIA"}, {"TJ", "TARJETA"}})
            mp.row({S(c), S(d)});
        keep(mp);
    }

    sqlite3 *m_db;
    SizeSpec m_spec;
    Prng m_rng;
    int64_t m_firstDay = 0;
    int m_days = 0;
    std::vector<Customer> m_customers;
    std::vector<Article> m_articles;
    std::vector<std::string> m_errors;
};

bool writeProcedures(sqlite3 *db, std::string *error)
{
    std::vector<ProcedureRow> rows;
    if (!procedureRows(&rows, error))
        return false;
    Filas proc(db, "RP_PROCEDURES", {"NAME", "PARAMS", "BODY"});
    for (const ProcedureRow &r : rows)
        proc.row({S(r.name), S(r.params), S(r.body)});
    if (!proc.error().empty()) {
        *error = proc.error();
        return false;
    }
    return true;
}

bool replaceFile(const std::string &from, const std::string &to, std::string *error)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        *error = "cannot write " + to + ": " + ec.message();
        return false;
    }
    return true;
}

bool generateMain(const Options &options, const std::string &path, std::string *error)
{
    {
        Db db;
        if (!db.open(path, error) || !Escritor(db.handle(), error).guion("BEGIN")
            || !createMainSchema(db.handle(), error))
            return false;
        Generator gen(db.handle(), options.size, options.seed);
        if (!gen.run(error) || !Escritor(db.handle(), error).guion("COMMIT"))
            return false;
        if (!generarDocumentosImpresion(db.handle(), error) || !generarImpresionDocumentos(db.handle(), error))
            return false;
        if (!generarRecibos(db.handle(), error) || !generarEnvios(db.handle(), error)
            || !completarRenglonesDocumentos(db.handle(), error))
            return false;
        // The statistics last: the document types the receipts add would
        // otherwise leave them to be rebuilt by the first request.
        for (const char *proc : {"QM_RECONS_ESTADISTICAS_PASO1", "QM_RECONS_ESTADISTICAS_MES_PASO1"}) {
            if (!runProcedure(db.handle(), proc, {"V"}, error)) {
                *error = std::string(proc) + ": " + *error;
                return false;
            }
        }
        if (!Escritor(db.handle(), error).guion("ANALYZE"))
            return false;
    }
    return true;
}

bool generateStatistics(const std::string &path, std::string *error)
{
    Db db;
    if (!db.open(path, error) || !Escritor(db.handle(), error).guion("BEGIN")
        || !runFiles(db.handle(), statisticsSchema(), error))
        return false;
    Filas cfg(db.handle(), "TA_CONFIGURACION", {"GRUPO", "CLAVE", "VALOR", "ValorAux", "PoliticaNegocio"});
    cfg.row({S("BaseDeDatos"), S("TIMEOUT"), S("45"), S(""), I(0)});
    if (!cfg.error().empty()) {
        *error = cfg.error();
        return false;
    }
    return Escritor(db.handle(), error).guion("COMMIT");
}

} // namespace

SizeSpec sizeSpec(Size size)
{
    switch (size) {
    case Size::Small: return {300, 100, 12, 20000};
    case Size::Bench: return {100000, 5000, 200, 1000000};
    case Size::Bench3M: return {100000, 15000, 200, 3000000};
    case Size::Bench10M: return {100000, 50000, 200, 10000000};
    case Size::Default: break;
    }
    return {3000, 600, 40, 100000};
}

bool parseSize(const std::string &text, Size *size)
{
    if (text == "small")
        *size = Size::Small;
    else if (text == "default")
        *size = Size::Default;
    else if (text == "bench")
        *size = Size::Bench;
    else if (text == "bench3m")
        *size = Size::Bench3M;
    else if (text == "bench10m")
        *size = Size::Bench10M;
    else
        return false;
    return true;
}

bool createMainSchema(sqlite3 *handle, std::string *error)
{
    error->clear();
    return runFiles(handle, mainSchema(), error) && writeProcedures(handle, error);
}

bool generate(const Options &options, std::string *error)
{
    error->clear();
    namespace fs = std::filesystem;
    const std::string mainPath = options.outDir + "/" + options.name + ".sqlite";
    const std::string statsPath = options.outDir + "/QM_ESTADISTICAS.sqlite";
    // A file a later version of the program made keeps what this one does
    // not know of: it is not replaced.
    for (const std::string &path : {mainPath, statsPath})
        if (const int version = ado::sqliteFileVersion(path); version > ado::kSqliteSchemaVersion) {
            *error = "No se reemplaza la base de datos " + path + ": " + ado::newerVersionReason(version) + ".";
            return false;
        }
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec) {
        *error = "cannot create " + options.outDir + ": " + ec.message();
        return false;
    }
    // Written under temporary names and moved into place when complete, so
    // an interrupted run never leaves a half-made database behind.
    const std::string mainTmp = mainPath + ".tmp";
    const std::string statsTmp = statsPath + ".tmp";
    fs::remove(mainTmp, ec);
    fs::remove(statsTmp, ec);
    const bool ok = generateMain(options, mainTmp, error) && generateStatistics(statsTmp, error)
        && replaceFile(mainTmp, mainPath, error) && replaceFile(statsTmp, statsPath, error);
    if (!ok) {
        fs::remove(mainTmp, ec);
        fs::remove(statsTmp, ec);
    }
    return ok;
}

} // namespace demodb
