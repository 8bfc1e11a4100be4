-- Sales statistics read by the ranking report.
--
-- Two tables hold the rows, rebuilt by the procedures
-- QM_RECONS_ESTADISTICAS_PASO1 (daily) and QM_RECONS_ESTADISTICAS_MES_PASO1
-- (monthly), one row per period, business unit, deposit, customer, salesman
-- and article. Consumo, ValorCosto and ValorVenta are stored negative (a sale
-- takes goods out); values are in local currency; ArtMoneda is the article's
-- currency and ArtCotizacion that currency's exchange rate.
--
-- FECHA: a daily row holds the ISO date text 'yyyy-mm-dd'; a monthly row the
-- text 'm/yyyy' (month without leading zero). SQLite's date() of a monthly
-- text is NULL, so a date condition written as date(FECHA) <op> 'yyyy-mm-dd'
-- never selects a monthly row, and a month test FECHA = 'm/yyyy' never
-- equals an ISO date. TIPOREG tells the kinds apart as well ('D', 'M').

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
    ValorVenta    REAL NOT NULL DEFAULT 0
);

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
    ValorVenta    REAL NOT NULL DEFAULT 0
);

-- Every sales line with its signed quantity and values, the source both
-- rebuilds aggregate: negative for goods that leave (SIGNO +1, invoices),
-- positive for goods that come back (credit notes); values in local currency
-- (document price times the document's exchange rate; cost as stored on the
-- line). Cancelled documents are left out.
CREATE VIEW QM_LINEAS_ESTADISTICA AS
SELECT t.ESTADISTICA AS ESTADISTICA, c.FECHA AS FECHA, c.UNEGOCIO AS UNEGOCIO, i.IDDEPOSITO AS IDDEPOSITO,
       c.CUENTA AS CUENTA, c.IDVENDEDOR AS IDVENDEDOR, i.IDARTICULO AS IDARTICULO,
       a.IdMoneda AS ArtMoneda, COALESCE(m.COTIZACION, 1) AS ArtCotizacion,
       -t.SIGNO * i.CANTIDAD AS Consumo,
       -t.SIGNO * i.CANTIDAD * i.COSTO AS ValorCosto,
       -t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION AS ValorVenta
FROM MV_CPTE c
JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC
JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID
LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO
LEFT JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda
WHERE c.ANULADO = 0;

-- Daily and monthly rows together.
CREATE VIEW QM_CORVAX_FILAS AS
SELECT 'D' AS TIPOREG, FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
       ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta
FROM QM_CORVAX_DIA
UNION ALL
SELECT 'M' AS TIPOREG, FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
       ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta
FROM QM_CORVAX_MES;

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

-- Lets a statistics procedure refuse an unknown kind of statistics: a row
-- whose TIPO is not one of the kinds breaks the CHECK, and the message names
-- the constraint.
CREATE TABLE QM_TIPO_ESTADISTICA (
    TIPO TEXT,
    CONSTRAINT "Tipo de estadistica incorrecto" CHECK (TIPO IN ('V'))
);
