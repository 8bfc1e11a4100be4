-- Sales statistics read by the ranking report.
--
-- Two tables hold the rows, one row per period, business unit, deposit,
-- customer, salesman, article and exchange rate of the sale. Consumo,
-- ValorCosto and ValorVenta are stored negative (a sale takes goods out);
-- values are in local currency; ArtMoneda is the article's currency and
-- ArtCotizacion the rate of that currency at each sale (the document's own
-- rate when the document is in the article's currency, else the day's rate),
-- so ValorVenta / ArtCotizacion is the value in the article's currency.
--
-- Filas: 1 on a daily row; on a monthly row the number of daily rows it
-- sums (the row goes when none is left).
--
-- FECHA, one form per table, both sorting and comparing as dates:
-- QM_CORVAX_DIA holds the day 'yyyy-mm-dd', QM_CORVAX_MES the first day of
-- the month 'yyyy-mm-01'. The report engine reads one table and writes the
-- period as a range on FECHA, served by the indexes below (period first,
-- then the article). The views further down present the monthly rows with
-- the text 'm/yyyy' for tools and older queries.
--
-- The statistics follow the sales incrementally: the triggers at the end of
-- this file record every document inserted (QM_ESTADISTICAS_DOCUMENTOS) and
-- every day whose sales changed otherwise (QM_ESTADISTICAS_PENDIENTES); the
-- statistics procedures add the new documents' lines to their days, rebuild
-- only the recorded days, and carry to the months the daily rows that
-- changed (the months from QM_ESTADISTICAS_ESTADO.MES_DESDE on stay in the
-- daily rows until a later month has sales). QM_ESTADISTICAS_ESTADO holds one row per kind once a full rebuild
-- has run; without it (first run, or after a change that touches every day)
-- the procedures rebuild everything.

CREATE TABLE QM_CORVAX_DIA (
    FECHA         TEXT NOT NULL,
    UNEGOCIO      TEXT COLLATE NOCASE,
    IDDEPOSITO    TEXT COLLATE NOCASE,
    CUENTA        TEXT COLLATE NOCASE,
    IDVENDEDOR    TEXT COLLATE NOCASE,
    IDARTICULO    TEXT COLLATE NOCASE,
    ArtMoneda     TEXT COLLATE NOCASE,
    ArtCotizacion REAL NOT NULL DEFAULT 1,
    Consumo       REAL NOT NULL DEFAULT 0,
    ValorCosto    REAL NOT NULL DEFAULT 0,
    ValorVenta    REAL NOT NULL DEFAULT 0,
    Filas         INTEGER NOT NULL DEFAULT 1
);
-- The period first, then the article, then what a ranking of articles sums:
-- rankings by article read the index alone, in period order.
CREATE INDEX IX_QM_CORVAX_DIA_FECHA ON QM_CORVAX_DIA
    (FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta);

CREATE TABLE QM_CORVAX_MES (
    FECHA         TEXT NOT NULL,
    UNEGOCIO      TEXT COLLATE NOCASE,
    IDDEPOSITO    TEXT COLLATE NOCASE,
    CUENTA        TEXT COLLATE NOCASE,
    IDVENDEDOR    TEXT COLLATE NOCASE,
    IDARTICULO    TEXT COLLATE NOCASE,
    ArtMoneda     TEXT COLLATE NOCASE,
    ArtCotizacion REAL NOT NULL DEFAULT 1,
    Consumo       REAL NOT NULL DEFAULT 0,
    ValorCosto    REAL NOT NULL DEFAULT 0,
    ValorVenta    REAL NOT NULL DEFAULT 0,
    Filas         INTEGER NOT NULL DEFAULT 1
);
-- The monthly values' exact sums and their index: 052_sumas_mensuales.sql.

-- One row per kind of statistics ('V') once fully built. MES_DESDE: the
-- first day of the first month the monthly rows do not hold yet ('' for
-- none: every month is in the daily rows only). A step adds the sales of
-- those months to the daily rows alone; once a later month has sales, the
-- step folds the months before it into monthly rows and moves MES_DESDE to
-- that month. The full build leaves it after the last month with sales.
-- Readers take the months from MES_DESDE on from the daily rows.
-- DIAS_EXACTOS: the rule the rows were built by, 1: each daily value the
-- exact sum of its lines (a file made with the column keeps its days so;
-- the upgrade adds it, with the rows marked as not built).
CREATE TABLE QM_ESTADISTICAS_ESTADO (
    TIPO         TEXT COLLATE NOCASE PRIMARY KEY,
    MES_DESDE    TEXT NOT NULL DEFAULT '9999-12-01',
    DIAS_EXACTOS INTEGER NOT NULL DEFAULT 1
);

-- Days ('yyyy-mm-dd') whose sales changed since the last statistics step.
CREATE TABLE QM_ESTADISTICAS_PENDIENTES (
    FECHA TEXT PRIMARY KEY
) WITHOUT ROWID;

-- Documents inserted since the last statistics step. Their lines only add
-- to the statistics of their day: any other change to them (or to their
-- lines) records the day in QM_ESTADISTICAS_PENDIENTES, and the step then
-- rebuilds that day instead.
CREATE TABLE QM_ESTADISTICAS_DOCUMENTOS (
    ID INTEGER PRIMARY KEY
);

-- Work of a statistics step, empty between steps. The daily rows as they
-- must be after the step, for the keys it touches (the rows of the recorded
-- days, and the keys the new documents add to): FILA_DIA the rowid of the
-- daily row of the same key (NULL when there is none), Ant* its values.
CREATE TABLE QM_ESTADISTICAS_NUEVAS (
    FECHA         TEXT NOT NULL,
    UNEGOCIO      TEXT COLLATE NOCASE,
    IDDEPOSITO    TEXT COLLATE NOCASE,
    CUENTA        TEXT COLLATE NOCASE,
    IDVENDEDOR    TEXT COLLATE NOCASE,
    IDARTICULO    TEXT COLLATE NOCASE,
    ArtMoneda     TEXT COLLATE NOCASE,
    ArtCotizacion REAL,
    Consumo       REAL,
    ValorCosto    REAL,
    ValorVenta    REAL,
    FILA_DIA      INTEGER,
    AntConsumo    REAL,
    AntValorCosto REAL,
    AntValorVenta REAL
);

-- Work of a statistics step, empty between steps. One row per daily row the
-- step changes, with what it changes in its monthly row: the difference of
-- its values (new less old), Filas +1 for a new daily row, -1 for one that
-- goes, 0 for one whose values change; FILA_DIA the daily row's rowid (NULL
-- for a new one), FILA_MES the rowid of its monthly row (NULL when the
-- month has no row of the key yet). Daily rows whose values stay as they
-- were have no row here and leave their monthly row untouched.
CREATE TABLE QM_ESTADISTICAS_CAMBIOS (
    MES           TEXT NOT NULL,
    UNEGOCIO      TEXT COLLATE NOCASE,
    IDDEPOSITO    TEXT COLLATE NOCASE,
    CUENTA        TEXT COLLATE NOCASE,
    IDVENDEDOR    TEXT COLLATE NOCASE,
    IDARTICULO    TEXT COLLATE NOCASE,
    ArtMoneda     TEXT COLLATE NOCASE,
    ArtCotizacion REAL,
    Consumo       REAL,
    ValorCosto    REAL,
    ValorVenta    REAL,
    Filas         INTEGER,
    FILA_DIA      INTEGER,
    FILA_MES      INTEGER
);
CREATE INDEX IX_QM_ESTADISTICAS_CAMBIOS_MES ON QM_ESTADISTICAS_CAMBIOS (FILA_MES);

-- What the incremental step reads: the documents of a day, the lines of a
-- document, the rate of a day, the currency of an article.
CREATE INDEX IF NOT EXISTS IX_MV_CPTE_FECHA ON MV_CPTE (FECHA);
CREATE INDEX IF NOT EXISTS IX_MV_CPTE_ITEMS_CPTE ON MV_CPTE_ITEMS (IdCpte);
-- The currency of each line's article, read from this small index instead
-- of the article's whole row (a day's lines name articles all over the
-- table, whose pages do not stay in the page cache).
CREATE INDEX IF NOT EXISTS IX_MA_ARTICULOS_MONEDA ON MA_ARTICULOS (IdArticulo, IdMoneda);

-- Every sales line with its signed quantity and values, the source of the
-- daily rows: negative for goods that leave (SIGNO +1, invoices), positive
-- for goods that come back (credit notes); values in local currency
-- (document price times the document's exchange rate; cost as stored on the
-- line). ArtCotizacion: the rate of the article's currency for this sale:
-- 1 for the local currency, the document's rate when the document is in the
-- article's currency, else the last rate of TA_COTIZACIONES on or before the
-- day (the first one after it for days before the first rate; the current
-- rate only for a currency without any daily rate). Cancelled documents are
-- left out. IdCpte: the line's document.
-- The full build (src/data/sqlite/StatisticsBuild.cpp) reads the same lines
-- with these joins and values but the article's, which it looks up once per
-- article and rate: a change here is made there too.
CREATE VIEW QM_LINEAS_ESTADISTICA AS
SELECT t.ESTADISTICA AS ESTADISTICA, c.FECHA AS FECHA, c.UNEGOCIO AS UNEGOCIO, i.IDDEPOSITO AS IDDEPOSITO,
       c.CUENTA AS CUENTA, c.IDVENDEDOR AS IDVENDEDOR, i.IDARTICULO AS IDARTICULO,
       a.IdMoneda AS ArtMoneda,
       CASE WHEN m.IdMoneda IS NULL OR m.LOCAL = 1 THEN 1.0
            WHEN c.IdMoneda = a.IdMoneda THEN c.COTIZACION
            ELSE COALESCE((SELECT k.COTIZACION FROM TA_COTIZACIONES k
                           WHERE k.IdMoneda = a.IdMoneda AND k.FECHA <= c.FECHA ORDER BY k.FECHA DESC LIMIT 1),
                          (SELECT k.COTIZACION FROM TA_COTIZACIONES k
                           WHERE k.IdMoneda = a.IdMoneda AND k.FECHA > c.FECHA ORDER BY k.FECHA LIMIT 1),
                          m.COTIZACION)
       END AS ArtCotizacion,
       -t.SIGNO * i.CANTIDAD AS Consumo,
       -t.SIGNO * i.CANTIDAD * i.COSTO AS ValorCosto,
       -t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION AS ValorVenta,
       c.ID AS IdCpte
FROM MV_CPTE c
JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC
JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID
LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO
LEFT JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda
WHERE c.ANULADO = 0;

-- Daily and monthly rows together, the monthly ones with FECHA as the text
-- 'm/yyyy' (month without a leading zero), so that date(FECHA) is NULL for
-- them and a month test FECHA = '3/2024' never equals a day; the months not
-- folded into the monthly rows yet (QM_ESTADISTICAS_ESTADO.MES_DESDE on)
-- show as monthly rows grouped from their daily rows. The report engine
-- reads the tables themselves.
CREATE VIEW QM_CORVAX_FILAS AS
SELECT 'D' AS TIPOREG, FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
       ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta
FROM QM_CORVAX_DIA
UNION ALL
SELECT 'M' AS TIPOREG, CAST(substr(FECHA, 6, 2) AS INTEGER) || '/' || substr(FECHA, 1, 4) AS FECHA,
       UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
       ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta
FROM QM_CORVAX_MES
UNION ALL
SELECT 'M' AS TIPOREG, CAST(substr(FECHA, 6, 2) AS INTEGER) || '/' || substr(FECHA, 1, 4) AS FECHA,
       UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
       ArtMoneda, ArtCotizacion, SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)
FROM QM_CORVAX_DIA
WHERE FECHA >= (SELECT MIN(MES_DESDE) FROM QM_ESTADISTICAS_ESTADO)
GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR;

-- The statistics of the ranking (tabs 0 and 2), with the article's heading,
-- supplier and family levels for the comparative report.
CREATE VIEW VT_Corvax AS
SELECT e.TIPOREG AS TIPOREG, e.FECHA AS FECHA, e.UNEGOCIO AS UNEGOCIO, e.IDDEPOSITO AS IDDEPOSITO,
       e.CUENTA AS CUENTA, e.IDVENDEDOR AS IDVENDEDOR, e.IDARTICULO AS IDARTICULO,
       e.ArtMoneda AS ArtMoneda, e.ArtCotizacion AS ArtCotizacion,
       e.Consumo AS Consumo, e.ValorCosto AS ValorCosto, e.ValorVenta AS ValorVenta,
       a.DESCRIPCION AS DescripcionArt, a.IDRUBRO AS IdRubro, r.DESCRIPCION AS DescripcionRubro,
       a.IDTIPO AS IdTipo, a.CUENTAPROVEEDOR AS CuentaProveedor, a.IDFAMILIA AS IdFamilia,
       fn.DESCRIPCION AS Descripcion,
       fn.Id1 AS Id1, fn.Nivel1 AS Nivel1, fn.Id2 AS Id2, fn.Nivel2 AS Nivel2,
       fn.Id3 AS Id3, fn.Nivel3 AS Nivel3, fn.Id4 AS Id4, fn.Nivel4 AS Nivel4,
       fn.Id5 AS Id5, fn.Nivel5 AS Nivel5, fn.Id6 AS Id6, fn.Nivel6 AS Nivel6
FROM QM_CORVAX_FILAS e
LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = e.IDARTICULO
LEFT JOIN TA_RUBROS r ON r.IDRubro = a.IDRUBRO
LEFT JOIN VT_FAMILIAS_NIVELES fn ON fn.IdFAMILIA = a.IDFAMILIA;

-- The statistics with the customer's province, zone and category.
CREATE VIEW VT_Corvax_Cliente AS
SELECT v.*, c.Razon_Social AS RazonSocial, d.PROVINCIA AS PROVINCIA, d.ZONA AS ZONA,
       d.IdCategoria AS IdCategoria
FROM VT_Corvax v
LEFT JOIN MA_CUENTAS c ON c.Codigo = v.CUENTA
LEFT JOIN MA_CUENTASADIC d ON d.Codigo = v.CUENTA;

-- Deposit groups as the report request last wrote them: one configuration row
-- "STOCK_GRUPOn_DEPOSITOS_i" per deposit of group n (the deposit code,
-- trimmed). Read whenever a view below is queried.
CREATE VIEW QM_GRUPOS_DEPOSITOS AS
SELECT trim(VALOR) AS IDDEPOSITO,
       MAX(upper(CLAVE) LIKE 'STOCK!_GRUPO1!_DEPOSITOS!_%' ESCAPE '!') AS G1,
       MAX(upper(CLAVE) LIKE 'STOCK!_GRUPO2!_DEPOSITOS!_%' ESCAPE '!') AS G2,
       MAX(upper(CLAVE) LIKE 'STOCK!_GRUPO3!_DEPOSITOS!_%' ESCAPE '!') AS G3,
       MAX(upper(CLAVE) LIKE 'STOCK!_GRUPO4!_DEPOSITOS!_%' ESCAPE '!') AS G4
FROM TA_CONFIGURACION
WHERE upper(CLAVE) LIKE 'STOCK!_GRUPO_!_DEPOSITOS!_%' ESCAPE '!'
GROUP BY trim(VALOR);

-- The statistics of the profitability tab: the deposits folded into the four
-- deposit groups (a deposit may belong to several groups; one in no group
-- counts in none).
CREATE VIEW VT_Corvax_grupos AS
SELECT e.TIPOREG AS TIPOREG, e.FECHA AS FECHA, e.UNEGOCIO AS UNEGOCIO, e.CUENTA AS CUENTA,
       e.IDVENDEDOR AS IDVENDEDOR, e.IDARTICULO AS IDARTICULO,
       e.ArtMoneda AS ArtMoneda, MAX(e.ArtCotizacion) AS ArtCotizacion,
       TOTAL(CASE WHEN g.G1 THEN e.Consumo END) AS Consumo1,
       TOTAL(CASE WHEN g.G2 THEN e.Consumo END) AS Consumo2,
       TOTAL(CASE WHEN g.G3 THEN e.Consumo END) AS Consumo3,
       TOTAL(CASE WHEN g.G4 THEN e.Consumo END) AS Consumo4,
       TOTAL(CASE WHEN g.G1 THEN e.ValorCosto END) AS ValorCosto1,
       TOTAL(CASE WHEN g.G2 THEN e.ValorCosto END) AS ValorCosto2,
       TOTAL(CASE WHEN g.G3 THEN e.ValorCosto END) AS ValorCosto3,
       TOTAL(CASE WHEN g.G4 THEN e.ValorCosto END) AS ValorCosto4,
       TOTAL(CASE WHEN g.G1 THEN e.ValorVenta END) AS ValorVenta1,
       TOTAL(CASE WHEN g.G2 THEN e.ValorVenta END) AS ValorVenta2,
       TOTAL(CASE WHEN g.G3 THEN e.ValorVenta END) AS ValorVenta3,
       TOTAL(CASE WHEN g.G4 THEN e.ValorVenta END) AS ValorVenta4,
       a.DESCRIPCION AS DescripcionArt, a.IDRUBRO AS IdRubro, a.IDTIPO AS IdTipo,
       a.CUENTAPROVEEDOR AS CuentaProveedor, a.IDFAMILIA AS IdFamilia
FROM QM_CORVAX_FILAS e
LEFT JOIN QM_GRUPOS_DEPOSITOS g ON g.IDDEPOSITO = trim(e.IDDEPOSITO)
LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = e.IDARTICULO
GROUP BY e.TIPOREG, e.FECHA, e.UNEGOCIO, e.CUENTA, e.IDVENDEDOR, e.IDARTICULO, e.ArtMoneda;

-- The rows of one table with the deposits folded into the four deposit
-- groups, row by row (the report engine sums them): the profitability tab
-- reads the table its period needs. The monthly table's, with the monthly
-- rows' exact sums, is QM_CORVAX_MES_GRUPOS (053_grupos_exactos.sql).
CREATE VIEW QM_CORVAX_DIA_GRUPOS AS
SELECT e.FECHA AS FECHA, e.UNEGOCIO AS UNEGOCIO, e.IDDEPOSITO AS IDDEPOSITO, e.CUENTA AS CUENTA,
       e.IDVENDEDOR AS IDVENDEDOR, e.IDARTICULO AS IDARTICULO, e.ArtMoneda AS ArtMoneda,
       e.ArtCotizacion AS ArtCotizacion,
       e.Consumo * COALESCE(g.G1, 0) AS Consumo1, e.Consumo * COALESCE(g.G2, 0) AS Consumo2,
       e.Consumo * COALESCE(g.G3, 0) AS Consumo3, e.Consumo * COALESCE(g.G4, 0) AS Consumo4,
       e.ValorCosto * COALESCE(g.G1, 0) AS ValorCosto1, e.ValorCosto * COALESCE(g.G2, 0) AS ValorCosto2,
       e.ValorCosto * COALESCE(g.G3, 0) AS ValorCosto3, e.ValorCosto * COALESCE(g.G4, 0) AS ValorCosto4,
       e.ValorVenta * COALESCE(g.G1, 0) AS ValorVenta1, e.ValorVenta * COALESCE(g.G2, 0) AS ValorVenta2,
       e.ValorVenta * COALESCE(g.G3, 0) AS ValorVenta3, e.ValorVenta * COALESCE(g.G4, 0) AS ValorVenta4
FROM QM_CORVAX_DIA e
LEFT JOIN QM_GRUPOS_DEPOSITOS g ON g.IDDEPOSITO = trim(e.IDDEPOSITO);

-- Lets a statistics procedure refuse an unknown kind of statistics: a row
-- whose TIPO is not one of the kinds breaks the CHECK, and the message names
-- the constraint.
CREATE TABLE QM_TIPO_ESTADISTICA (
    TIPO TEXT COLLATE NOCASE,
    CONSTRAINT "Tipo de estadistica incorrecto" CHECK (TIPO IN ('V'))
);

-- Change recording: a document inserted is recorded as new (its lines,
-- inserted while it is new, need nothing more); every other change to the
-- sales that the statistics read marks the days it touches; a change that
-- touches every day (a document type's sign or kind, the local currency)
-- drops the built mark, so the next step rebuilds everything.
CREATE TRIGGER TR_QM_CPTE_ITEMS_INS AFTER INSERT ON MV_CPTE_ITEMS
WHEN NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_DOCUMENTOS WHERE ID = new.IdCpte) BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA) SELECT FECHA FROM MV_CPTE WHERE ID = new.IdCpte;
END;
CREATE TRIGGER TR_QM_CPTE_ITEMS_DEL AFTER DELETE ON MV_CPTE_ITEMS BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA) SELECT FECHA FROM MV_CPTE WHERE ID = old.IdCpte;
END;
CREATE TRIGGER TR_QM_CPTE_ITEMS_UPD
AFTER UPDATE OF IdCpte, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO ON MV_CPTE_ITEMS BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT FECHA FROM MV_CPTE WHERE ID IN (old.IdCpte, new.IdCpte);
END;
CREATE TRIGGER TR_QM_CPTE_INS AFTER INSERT ON MV_CPTE BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_DOCUMENTOS (ID) VALUES (new.ID);
END;
CREATE TRIGGER TR_QM_CPTE_UPD
AFTER UPDATE OF TC, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION, ANULADO ON MV_CPTE BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA) VALUES (old.FECHA), (new.FECHA);
END;
CREATE TRIGGER TR_QM_CPTE_DEL AFTER DELETE ON MV_CPTE BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA) VALUES (old.FECHA);
END;
CREATE TRIGGER TR_QM_ARTICULOS_MONEDA AFTER UPDATE OF IdMoneda ON MA_ARTICULOS
WHEN old.IdMoneda IS NOT new.IdMoneda BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT DISTINCT c.FECHA FROM MV_CPTE_ITEMS i JOIN MV_CPTE c ON c.ID = i.IdCpte WHERE i.IDARTICULO = new.IdArticulo;
END;
CREATE TRIGGER TR_QM_ARTICULOS_DEL AFTER DELETE ON MA_ARTICULOS BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT DISTINCT c.FECHA FROM MV_CPTE_ITEMS i JOIN MV_CPTE c ON c.ID = i.IdCpte WHERE i.IDARTICULO = old.IdArticulo;
END;
-- A daily rate counts from its day to the next rate of the currency (and,
-- for the first one, for the days before it).
CREATE TRIGGER TR_QM_COTIZACIONES_INS AFTER INSERT ON TA_COTIZACIONES BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT DISTINCT FECHA FROM MV_CPTE
    WHERE FECHA >= COALESCE((SELECT MAX(FECHA) FROM TA_COTIZACIONES WHERE IdMoneda = new.IdMoneda AND FECHA < new.FECHA), '')
      AND FECHA < COALESCE((SELECT MIN(FECHA) FROM TA_COTIZACIONES WHERE IdMoneda = new.IdMoneda AND FECHA > new.FECHA), '9999');
END;
CREATE TRIGGER TR_QM_COTIZACIONES_DEL AFTER DELETE ON TA_COTIZACIONES BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT DISTINCT FECHA FROM MV_CPTE
    WHERE FECHA >= COALESCE((SELECT MAX(FECHA) FROM TA_COTIZACIONES WHERE IdMoneda = old.IdMoneda AND FECHA < old.FECHA), '')
      AND FECHA < COALESCE((SELECT MIN(FECHA) FROM TA_COTIZACIONES WHERE IdMoneda = old.IdMoneda AND FECHA > old.FECHA), '9999');
END;
CREATE TRIGGER TR_QM_COTIZACIONES_UPD AFTER UPDATE ON TA_COTIZACIONES BEGIN
    INSERT OR IGNORE INTO QM_ESTADISTICAS_PENDIENTES (FECHA)
    SELECT DISTINCT FECHA FROM MV_CPTE
    WHERE FECHA >= COALESCE((SELECT MAX(FECHA) FROM TA_COTIZACIONES
                             WHERE IdMoneda IN (old.IdMoneda, new.IdMoneda) AND FECHA < min(old.FECHA, new.FECHA)), '')
      AND FECHA < COALESCE((SELECT MIN(FECHA) FROM TA_COTIZACIONES
                            WHERE IdMoneda IN (old.IdMoneda, new.IdMoneda) AND FECHA > max(old.FECHA, new.FECHA)), '9999');
END;
CREATE TRIGGER TR_QM_MONEDAS_UPD AFTER UPDATE OF COTIZACION, LOCAL ON TA_MONEDAS
WHEN old.LOCAL IS NOT new.LOCAL
  OR NOT EXISTS (SELECT 1 FROM TA_COTIZACIONES WHERE IdMoneda = new.IdMoneda) BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
CREATE TRIGGER TR_QM_COMPROBANTES_UPD AFTER UPDATE OF CODIGO, SIGNO, ESTADISTICA ON TA_COMPROBANTES BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
CREATE TRIGGER TR_QM_COMPROBANTES_INS AFTER INSERT ON TA_COMPROBANTES BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
CREATE TRIGGER TR_QM_COMPROBANTES_DEL AFTER DELETE ON TA_COMPROBANTES BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
-- Statistics rows deleted by anything but the step itself (whose deletions
-- are of recorded days and their months) leave the tables incomplete: the
-- next step rebuilds everything.
CREATE TRIGGER TR_QM_CORVAX_DIA_DEL AFTER DELETE ON QM_CORVAX_DIA
WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO)
 AND NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_PENDIENTES WHERE FECHA = old.FECHA) BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
CREATE TRIGGER TR_QM_CORVAX_MES_DEL AFTER DELETE ON QM_CORVAX_MES
WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO)
 AND NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_PENDIENTES
                 WHERE FECHA >= old.FECHA AND FECHA < substr(old.FECHA, 1, 7) || '-32') BEGIN
    DELETE FROM QM_ESTADISTICAS_ESTADO;
END;
