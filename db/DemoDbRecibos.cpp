#include "DemoDbRecibos.h"

#include "EscritorDemo.h"

namespace demodb {
namespace {

// The schema additions: the index of a document's journal lines.
const char *const kEsquema = R"SQL(
CREATE INDEX IF NOT EXISTS IX_MV_ASIENTOS_CPTE ON MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA);
-- Withholding regimes (tax: GAN income, IVA, IBR gross income) and the
-- certificate of each withholding a payment made: number, regime, taxable
-- base, rate (percent) and amount; one view per tax for its certificate's
-- report file.
CREATE TABLE IF NOT EXISTS TA_REGIMENES_RETENCION (
    Impuesto    TEXT COLLATE NOCASE NOT NULL,
    Regimen     TEXT COLLATE NOCASE NOT NULL,
    Descripcion TEXT COLLATE NOCASE,
    Alicuota    REAL,
    PRIMARY KEY (Impuesto, Regimen)
);
CREATE TABLE IF NOT EXISTS MV_CERTIFICADOS_RETENCION (
    ID                INTEGER PRIMARY KEY,
    TC                TEXT COLLATE NOCASE NOT NULL,
    IdComprobante     TEXT COLLATE NOCASE NOT NULL,
    CUENTA            TEXT COLLATE NOCASE,
    Impuesto          TEXT COLLATE NOCASE NOT NULL,
    NroCertificado    TEXT COLLATE NOCASE,
    Regimen           TEXT COLLATE NOCASE,
    BaseImponible     REAL,
    Alicuota          REAL,
    Importe           REAL
);
CREATE VIEW IF NOT EXISTS V_CERTIFICADO_GAN AS
SELECT c.*, r.Descripcion AS RegimenDescripcion FROM MV_CERTIFICADOS_RETENCION c
LEFT JOIN TA_REGIMENES_RETENCION r ON r.Impuesto = c.Impuesto AND r.Regimen = c.Regimen WHERE c.Impuesto = 'GAN';
CREATE VIEW IF NOT EXISTS V_CERTIFICADO_IVA AS
SELECT c.*, r.Descripcion AS RegimenDescripcion FROM MV_CERTIFICADOS_RETENCION c
LEFT JOIN TA_REGIMENES_RETENCION r ON r.Impuesto = c.Impuesto AND r.Regimen = c.Regimen WHERE c.Impuesto = 'IVA';
CREATE VIEW IF NOT EXISTS V_CERTIFICADO_IBR AS
SELECT c.*, r.Descripcion AS RegimenDescripcion FROM MV_CERTIFICADOS_RETENCION c
LEFT JOIN TA_REGIMENES_RETENCION r ON r.Impuesto = c.Impuesto AND r.Regimen = c.Regimen WHERE c.Impuesto = 'IBR';
)SQL";

// The data. $CLI is the customer of the printable documents.
const char *const kDatos = R"SQL(
INSERT OR IGNORE INTO TA_COMPROBANTES (CODIGO, DESCRIPCION, SIGNO, ESTADISTICA, SISTEMA) VALUES
 ('CB', 'RECIBO DE COBRANZA', 1, '', 'VENTAS'), ('CBCT', 'RECIBO DE CUENTA DE TERCEROS', 1, '', 'VENTAS'),
 ('PG', 'PAGO A PROVEEDOR', 1, '', 'COMPRAS'), ('FCC', 'FACTURA DE COMPRA', 1, '', 'COMPRAS'),
 ('NCC', 'NOTA DE CREDITO DE COMPRA', -1, '', 'COMPRAS'), ('IBR', 'CERTIFICADO DE RETENCION IIBB', 1, '', 'COMPRAS');
UPDATE TA_COMPROBANTES SET SISTEMA = 'COMPRAS' WHERE CODIGO IN ('OPG', 'PG', 'FCC', 'NCC', 'IBR');
UPDATE TA_COMPROBANTES SET SISTEMA = 'VENTAS' WHERE SISTEMA IS NULL;
INSERT OR IGNORE INTO TA_Cpte (CODIGO, DESCRIPCION) VALUES ('CB', 'RECIBO DE COBRANZA'), ('PG', 'PAGO A PROVEEDOR'),
 ('FCC', 'FACTURA DE COMPRA');

-- Accounts by payment medium (one confidential cash account).
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, Razon_Social, TipoCuenta, MEDIODEPAGO, TIPOVISTA, CONFIDENCIAL) VALUES
 ('1.1.1.10', 'CJP', 'CAJA PESOS', 'CAJA PESOS', 'A', 'EF', NULL, 0),
 ('1.1.1.11', 'CJD', 'CAJA DOLARES', 'CAJA DOLARES', 'A', 'EF', NULL, 0),
 ('1.1.1.12', NULL, 'CAJA GERENCIA', 'CAJA GERENCIA', 'A', 'EF', NULL, 1),
 ('1.1.1.20', 'VAD', 'VALORES A DEPOSITAR', 'VALORES A DEPOSITAR', 'A', 'CH', NULL, 0),
 ('1.1.1.21', 'BNA', 'BANCO NACION CTA CTE', 'BANCO NACION CTA CTE', 'A', 'CH', 'BC', 0),
 ('1.1.1.22', 'TRF', 'TRANSFERENCIAS BANCARIAS', 'TRANSFERENCIAS BANCARIAS', 'A', 'DC', NULL, 0),
 ('1.1.1.23', 'DBA', 'DEBITO AUTOMATICO', 'DEBITO AUTOMATICO', 'A', 'DB', NULL, 0),
 ('1.1.1.30', 'TJC', 'TARJETAS DE CREDITO', 'TARJETAS DE CREDITO', 'A', 'TJ', NULL, 0),
 ('1.1.4.01', NULL, 'RETENCIONES IVA SUFRIDAS', 'RETENCIONES IVA SUFRIDAS', 'A', 'RI', NULL, 0),
 ('1.1.4.02', NULL, 'RETENCIONES GANANCIAS SUFRIDAS', 'RETENCIONES GANANCIAS SUFRIDAS', 'A', 'RG', NULL, 0),
 ('1.1.4.03', NULL, 'RETENCIONES IIBB SUFRIDAS', 'RETENCIONES IIBB SUFRIDAS', 'A', 'RB', NULL, 0),
 ('1.1.4.04', NULL, 'RETENCIONES SUSS SUFRIDAS', 'RETENCIONES SUSS SUFRIDAS', 'A', 'RO', NULL, 0),
 ('1.1.4.05', NULL, 'OTRAS RETENCIONES SUFRIDAS', 'OTRAS RETENCIONES SUFRIDAS', 'A', 'ro', NULL, 0),
 ('2.1.4.01', NULL, 'RETENCIONES IVA A DEPOSITAR', 'RETENCIONES IVA A DEPOSITAR', 'A', 'RI', NULL, 0),
 ('2.1.4.02', NULL, 'RETENCIONES GANANCIAS A DEPOSITAR', 'RETENCIONES GANANCIAS A DEPOSITAR', 'A', 'RG', NULL, 0),
 ('2.1.4.03', NULL, 'RETENCIONES IIBB A DEPOSITAR', 'RETENCIONES IIBB A DEPOSITAR', 'A', 'RB', NULL, 0),
 ('4.2.1.01', NULL, 'DESCUENTOS OTORGADOS', 'DESCUENTOS OTORGADOS', 'A', NULL, NULL, 0),
 ('4.2.1.02', NULL, 'DESCUENTOS OBTENIDOS', 'DESCUENTOS OBTENIDOS', 'A', NULL, NULL, 0);

INSERT INTO TA_CUENTASIVA (CB_RETIVA, CB_RETGAN, CB_RETIB, CB_DESCUENTO, PG_RETIVA, PG_RETGAN, PG_RETIB, PG_DESCUENTO,
                           CFI_RETPERC, CFI_RETIGAN, CFI_RETIBTOS) VALUES
 ('1.1.4.01', '1.1.4.02', '1.1.4.03', '4.2.1.01', '2.1.4.01', '2.1.4.02', '2.1.4.03', '4.2.1.02', '1.1.4.01', '1.1.4.02', '1.1.4.03');
INSERT INTO V_TA_Bancos (IDBanco, DESCRIPCION) VALUES ('   7', 'BANCO DE GALICIA'), ('  17', 'BBVA BANCO FRANCES');

INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux, PoliticaNegocio) VALUES
 ('DATOS', 'CuentaDesCuentosOtorgados', '4.2.1.01', '', 0), ('DATOS', 'CuentaDesCuentosObtenidos', '4.2.1.02', '', 0),
 ('DATOS', 'IncluirCuitLibrador', 'SI', '', 0), ('DATOS', 'CTA_RET_OTRA_1.1.4.04', 'SU', '', 0),
 ('DATOS', 'CobranzasCopiasPorPagina', '1', '', 0), ('DATOS', 'CobranzasItems', '10', '', 0);

-- Sales invoices that the receipts settle, and the receipts and payment
-- orders themselves (no sales lines).
INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, IdMoneda, COTIZACION, TOTAL, ANULADO,
                     RetGan_Importe, RetIVA_importe, RETIBR_Importe, ImpDescuento1, retsuss_importe)
SELECT (SELECT MAX(ID) FROM MV_CPTE) + n, tc, id, 0, fecha, cuenta, '   1', '   1', 1, total, 0, rg, ri, rb, ds, rs FROM (
 SELECT 1 AS n, 'FC' AS tc, '000900000201A' AS id, '2024-12-02' AS fecha, '$CLI' AS cuenta, 5000.0 AS total,
        NULL AS rg, NULL AS ri, NULL AS rb, NULL AS ds, NULL AS rs
 UNION ALL SELECT 2, 'FC', '000900000202A', '2024-12-03', '$CLI', 7260, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 3, 'FC', '000900000203B', '2024-12-04', '$CLI', 2420, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 4, 'FC', '000900000204A', '2024-12-05', '$CLI', 210100, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 5, 'FC', '000900000205A', '2024-12-06', '$CLI', 4500, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 6, 'CB', '000900000001X', '2024-12-13', '$CLI', 13310, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 7, 'CB', '000900000002X', '2024-12-16', '$CLI', 12260, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 8, 'CB', '000900000003X', '2024-12-17', '$CLI', 210100, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 9, 'OPG', '000900000004X', '2024-12-18', 'P00001', 151250, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 10, 'OPG', '000900000005X', '2024-12-19', 'P00001', 20000, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 11, 'CB', '000900000009X', '2024-12-20', '$CLI', 2620, 150, 90, 60, 50, 30
 UNION ALL SELECT 12, 'PG', '000900000007X', '2024-12-21', 'P00001', 42350, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 13, 'FC', '000900000206A', '2024-12-09', '$CLI', 13310, NULL, NULL, NULL, NULL, NULL
 UNION ALL SELECT 14, 'NC', '000900000210A', '2024-12-10', '$CLI', 2420, NULL, NULL, NULL, NULL, NULL);

INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, FECHA, IMPORTE) VALUES
 ('FCC', '000100004567A', 'P00001', '2024-11-20', 121000), ('FCC', '000100004599A', 'P00001', '2024-11-28', 60500),
 ('FCC', '000100004610A', 'P00001', '2024-12-01', 12100);

-- Applications: (applying document, origin document, amount, printed under).
INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, TC_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN,
                           LETRA_ORIGEN, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT)
SELECT tc, substr(id, 1, 4), substr(id, 5, 8), substr(id, 13, 1), cuenta, fecha, tco, substr(ido, 1, 4), substr(ido, 5, 8),
       substr(ido, 13, 1), importe, tcp, idp FROM (
 SELECT 'CB' AS tc, '000900000001X' AS id, '$CLI' AS cuenta, '2024-12-13' AS fecha, 'FC' AS tco, '000900000201A' AS ido,
        5000.0 AS importe, 'CB' AS tcp, '000900000001X' AS idp
 UNION ALL SELECT 'CB', '000900000001X', '$CLI', '2024-12-13', 'FC', '000900000206A', 8310, 'CB', '000900000001X'
 UNION ALL SELECT 'CB', '000900000002X', '$CLI', '2024-12-16', 'FC', '000900000202A', 3000, 'CB', '000900000002X'
 UNION ALL SELECT 'CB', '000900000002X', '$CLI', '2024-12-16', 'FC', '000900000202A', 1840, 'CB', '000900000002X'
 UNION ALL SELECT 'NC', '000900000210A', '$CLI', '2024-12-16', 'FC', '000900000202A', 2420, 'CB', '000900000002X'
 UNION ALL SELECT 'CB', '000900000002X', '$CLI', '2024-12-16', 'FC', '000900000203B', 2420, 'CB', '000900000002X'
 UNION ALL SELECT 'CB', '000900000002X', '$CLI', '2024-12-16', 'FC', '000900000206A', 5000, 'CB', '000900000002X'
 UNION ALL SELECT 'CB', '000900000003X', '$CLI', '2024-12-17', 'FC', '000900000204A', 210100, 'CB', '000900000003X'
 UNION ALL SELECT 'OPG', '000900000004X', 'P00001', '2024-12-18', 'FCC', '000100004567A', 121000, 'OPG', '000900000004X'
 UNION ALL SELECT 'OPG', '000900000004X', 'P00001', '2024-12-18', 'FCC', '000100004599A', 30250, 'OPG', '000900000004X'
 UNION ALL SELECT 'CB', '000900000009X', '$CLI', '2024-12-20', 'FC', '000900000205A', 3000, 'CB', '000900000009X'
 UNION ALL SELECT 'PG', '000900000007X', 'P00001', '2024-12-21', 'FCC', '000100004599A', 30250, 'PG', '000900000007X'
 UNION ALL SELECT 'PG', '000900000007X', 'P00001', '2024-12-21', 'FCC', '000100004610A', 12100, 'PG', '000900000007X');

-- Journal lines of the receipts and payment orders, in line order.
CREATE TEMP TABLE lineas (doc INTEGER, renglon INTEGER, cuenta TEXT, dh TEXT, importe REAL, moneda TEXT, cotizacion REAL,
                          detalle TEXT, chpropio INTEGER, nro TEXT, librador TEXT, banco TEXT, vto TEXT, cupon TEXT,
                          socio TEXT, cuotas INTEGER);
INSERT INTO lineas VALUES
 (1, 1, '$CLI', 'H', 13310, '   1', 1, 'Cobranza facturas de diciembre', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 2, '1.1.1.10', 'D', 2000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 3, '1.1.1.20', 'D', 4000, '   1', 1, NULL, 0, 'ch-00012345', ' 30-71111111/1 ', '7', '2025-01-15', NULL, NULL, NULL),
 (1, 4, '1.1.1.30', 'D', 3000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, 'cp-889', '4540', 3),
 (1, 5, '1.1.1.22', 'D', 2500, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 6, '1.1.4.01', 'D', 500, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 7, '1.1.4.02', 'D', 300, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 8, '1.1.4.03', 'D', 400, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 9, '1.1.4.04', 'D', 210, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 10, '1.1.4.05', 'D', 100, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (1, 11, '4.2.1.01', 'D', 300, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (2, 1, '$CLI', 'H', 12260, '   1', 1, 'Cobranza con nota de credito', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (2, 2, '1.1.1.10', 'D', 12260, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (3, 1, '$CLI', 'H', 210100, '   1', 1, 'Cobranza en dolares y pesos', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (3, 2, '1.1.1.11', 'D', 105050, '   2', 1050.5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (3, 3, '1.1.1.10', 'D', 105050, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 1, 'P00001', 'D', 151250, '   1', 1, 'Pago facturas noviembre', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 2, '1.1.1.21', 'H', 80000, '   1', 1, NULL, 1, '00045678', NULL, '1', '2025-01-30', NULL, NULL, NULL),
 (4, 3, '1.1.1.22', 'H', 50000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 4, '1.1.1.10', 'H', 15000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 5, '2.1.4.02', 'H', 4000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 6, '2.1.4.01', 'H', 1500, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 7, '2.1.4.03', 'H', 750, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (5, 1, 'P00001', 'D', 20000, '   1', 1, 'Anticipo a proveedor', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (5, 2, '1.1.1.10', 'H', 20000, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (7, 1, 'P00001', 'D', 42350, '   1', 1, 'Pago facturas de diciembre', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (7, 2, '1.1.1.10', 'H', 42350, '   1', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
CREATE TEMP TABLE docs (doc INTEGER, tc TEXT, numero TEXT, fecha TEXT, total REAL);
INSERT INTO docs VALUES (1, 'CB', '00000001', '2024-12-13', 13310), (2, 'CB', '00000002', '2024-12-16', 12260),
 (3, 'CB', '00000003', '2024-12-17', 210100), (4, 'OPG', '00000004', '2024-12-18', 151250),
 (5, 'OPG', '00000005', '2024-12-19', 20000), (7, 'PG', '00000007', '2024-12-21', 42350);
INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, CONFIDENCIAL, TC, SUCURSAL, NUMERO,
                         LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, MONEDA, COTIZACION, CHPROPIO,
                         NROCOMPROBANTEBANCARIO, TJ_OBSERVACIONES, IDBANCO, VENCIMIENTO, TJ_NROCUPON, TJ_NROSOCIO, TJ_CUOTAS)
SELECT (SELECT MAX(NROASIENTO) FROM MV_ASIENTOS) + l.doc, d.fecha, l.renglon, l.cuenta,
       CASE l.dh WHEN 'D' THEN l.importe ELSE 0 END, CASE l.dh WHEN 'H' THEN l.importe ELSE 0 END,
       COALESCE(l.detalle, ''), 0, d.tc, '0009', d.numero, 'X', d.fecha, d.total, l.detalle, l.moneda,
       l.cotizacion, l.chpropio, l.nro, l.librador, l.banco, l.vto, l.cupon, l.socio, l.cuotas
FROM lineas l JOIN docs d ON d.doc = l.doc ORDER BY l.doc, l.renglon;
-- The purchase invoices' own journal lines on the supplier's account.
INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, CONFIDENCIAL, TC, SUCURSAL, NUMERO,
                         LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, MONEDA, COTIZACION)
SELECT (SELECT MAX(NROASIENTO) FROM MV_ASIENTOS) + ROW_NUMBER() OVER (ORDER BY ID), FECHA, 1, CUENTA, 0, IMPORTE,
       'Factura de compra', 0, TC, substr(IDCOMPROBANTE, 1, 4), substr(IDCOMPROBANTE, 5, 8), substr(IDCOMPROBANTE, 13, 1),
       FECHA, IMPORTE, 'Factura de compra', '   1', 1
FROM C_MV_CPTE ORDER BY ID;
DROP TABLE lineas;
DROP TABLE docs;
-- A certificate per withholding line of a payment order (the withholding
-- accounts of TA_CUENTASIVA), its base worked back from the regime's rate.
INSERT INTO TA_REGIMENES_RETENCION (Impuesto, Regimen, Descripcion, Alicuota) VALUES
 ('GAN', '116', 'Honorarios de profesionales y locaciones de servicios', 2),
 ('IVA', '831', 'Retenciones de IVA a proveedores (RG 2854)', 1),
 ('IBR', '4', 'Retenciones de Ingresos Brutos a proveedores', 0.5);
INSERT INTO MV_CERTIFICADOS_RETENCION (TC, IdComprobante, CUENTA, Impuesto, NroCertificado, Regimen, BaseImponible,
                                       Alicuota, Importe)
SELECT a.TC, a.SUCURSAL || a.NUMERO || a.LETRA, c.CUENTA, r.Impuesto,
       '0001-' || substr('0000000' || (ROW_NUMBER() OVER (PARTITION BY r.Impuesto ORDER BY a.ID) + 120), -8),
       r.Regimen, ROUND((a.HABER - a.DEBE) * 100 / r.Alicuota, 2), r.Alicuota, a.HABER - a.DEBE
FROM MV_ASIENTOS a
JOIN MV_CPTE c ON c.TC = a.TC AND c.IdComprobante = a.SUCURSAL || a.NUMERO || a.LETRA
JOIN TA_CUENTASIVA t
JOIN TA_REGIMENES_RETENCION r ON r.Impuesto = CASE a.CUENTA WHEN t.PG_RETGAN THEN 'GAN' WHEN t.PG_RETIVA THEN 'IVA'
                                                            WHEN t.PG_RETIB THEN 'IBR' END
WHERE a.TC IN ('OPG', 'PG', 'PGFP') AND a.HABER - a.DEBE > 0
ORDER BY a.ID;
)SQL";

} // namespace

bool generarRecibos(sqlite3 *db, std::string *error)
{
    error->clear();
    Escritor w(db, error);
    if (!w.guion(kEsquema))
        return false;
    const std::string cliente = w.texto("SELECT CUENTA FROM MV_CPTE ORDER BY ID LIMIT 1");
    std::string datos = kDatos;
    for (size_t p = datos.find("$CLI"); p != std::string::npos; p = datos.find("$CLI", p + cliente.size()))
        datos.replace(p, 4, cliente);
    // The report files of the receipt and the payment orders.
    datos += "INSERT OR IGNORE INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('CB-X', 'RPTS_CORVAXIS\\CB-X.RPT'), "
             "('OPG-X', 'RPTS_CORVAXIS\\OPG-X.RPT'), ('PG-X', 'RPTS_CORVAXIS\\PG-X.RPT'), "
             "('LiqOPG', 'RPTS_CORVAXIS\\LiqOPG.RPT');\n";
    return w.guion("BEGIN;" + datos + "COMMIT;");
}

} // namespace demodb
