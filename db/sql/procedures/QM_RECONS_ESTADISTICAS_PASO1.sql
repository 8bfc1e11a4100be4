-- PARAMS: @Tipo
-- Brings the statistics of kind @Tipo ('V': sales) up to date with the sales,
-- in one transaction (EXEC's): the daily rows QM_CORVAX_DIA (one per day,
-- business unit, deposit, customer, salesman, article and rate of the sale)
-- and the monthly rows QM_CORVAX_MES (the same per month, FECHA the month's
-- first day).
-- First run, or after QM_ESTADISTICAS_ESTADO lost its row (a repair, or a
-- change that touches every day): both tables are rebuilt from all the
-- lines. The connection empties and builds them (rp_estadisticas_completas:
-- the tables emptied a slice of rows at a time, never by one DELETE that
-- would first gather every row number in memory; the lines of each month
-- read once and grouped into daily and monthly rows by hash tables, the rows
-- those of the two statements below) and records the kind as built; where
-- it declines (two spellings of one code in a month, dates it cannot split
-- into months) it leaves them empty and the two INSERT ... SELECT ... GROUP
-- BY below build them. Both group in the order of their table's date index, so
-- their rows are written in index order. They read FECHA >= '' when the kind
-- is not recorded as built and FECHA >= '9999' (nothing, through the date
-- indexes) otherwise.
-- A daily value is the exact sum of its lines, each line's value read as
-- the amount it stands for, stored as the double nearest that sum
-- (rp_suma_exacta, the one definition the full build uses too), never a
-- running sum of doubles.
-- Otherwise the step works on what the triggers recorded, writing down in
-- QM_ESTADISTICAS_NUEVAS the daily rows as they must be, from one grouping
-- of the lines of the recorded days and documents:
--  * a day of QM_ESTADISTICAS_PENDIENTES: all its rows, its lines grouped
--    again;
--  * another day: the lines of its documents of QM_ESTADISTICAS_DOCUMENTOS
--    grouped together with the daily row of the same key, if any, in one
--    exact sum (the day's other rows, grouped alone, are left out);
-- each with the daily row of its key (FILA_DIA) and that row's values.
-- QM_ESTADISTICAS_CAMBIOS then holds only the daily rows that change: the
-- rows of recorded days that no longer exist (taken away), new keys (added)
-- and rows whose values differ (the difference); a row grouped again to the
-- same values changes nothing and is left as it is. Each change finds its
-- monthly row once (FILA_MES, searched in the order of the monthly index);
-- the daily rows are deleted, updated or inserted, and each monthly row
-- touched is worked out again from its daily rows, deleted when it sums no
-- daily row any more, or inserted. A monthly value is the exact sum of its
-- daily values (rp_suma_exacta and rp_unidades_suma, the one definition the
-- full build uses too: src/data/sqlite/YearTotals.h), never a running sum of
-- doubles: ESCALA 10000 and the units UConsumo, UValorCosto, UValorVenta
-- when the three are decimals of four places that fit 64 bits. The result
-- is the rows a full rebuild gives.
-- The months from QM_ESTADISTICAS_ESTADO.MES_DESDE on are in the daily rows
-- only (readers group them by month): their changes touch no monthly row.
-- Once a later month has sales, the months before it are folded into
-- monthly rows at once and MES_DESDE moves to that month. A build leaves
-- MES_DESDE on the month after the last one with sales.
-- The yearly totals (QM_CORVAX_ANIO) follow the monthly rows by difference:
-- each monthly row changed takes its old units away and adds its new ones,
-- each value's units of 1/10,000 and whether it is a decimal of four places
-- read through rp_unidades and rp_inexactos (the connection's functions, the
-- one definition the full build uses too: src/data/sqlite/YearTotals.h).
-- The yearly totals are then built from the monthly rows when they are
-- empty (a first run, a repair).
-- THEN: QM_RECONS_ESTADISTICAS_ANIO
INSERT INTO QM_TIPO_ESTADISTICA (TIPO) VALUES (upper(@Tipo));
DELETE FROM QM_TIPO_ESTADISTICA;
DELETE FROM QM_ESTADISTICAS_PENDIENTES WHERE NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo));
DELETE FROM QM_ESTADISTICAS_DOCUMENTOS WHERE NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo));
DELETE FROM QM_CORVAX_ANIO WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END);
INSERT INTO QM_ESTADISTICAS_ESTADO (TIPO, MES_DESDE)
SELECT upper(@Tipo), (SELECT CASE WHEN MAX(FECHA) IS NULL THEN '' ELSE coalesce(date(MAX(FECHA), 'start of month', '+1 month'), '9999-12-01') END FROM QM_CORVAX_DIA)
WHERE CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN 0
           ELSE rp_estadisticas_completas(upper(@Tipo)) END = 1;
INSERT INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       rp_suma_exacta(Consumo), rp_suma_exacta(ValorCosto), rp_suma_exacta(ValorVenta)
FROM QM_LINEAS_ESTADISTICA
WHERE ESTADISTICA = upper(@Tipo) AND FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END)
GROUP BY FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                           Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, UValorCosto, UValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       Consumo, ValorCosto, ValorVenta, Filas, rp_escala(uc, uk, uv),
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uc END, CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uk END,
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uv END
FROM (SELECT substr(FECHA, 1, 7) || '-01' AS FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       rp_suma_exacta(Consumo) AS Consumo, rp_suma_exacta(ValorCosto) AS ValorCosto,
       rp_suma_exacta(ValorVenta) AS ValorVenta, COUNT(*) AS Filas, rp_unidades_suma(Consumo) AS uc,
       rp_unidades_suma(ValorCosto) AS uk, rp_unidades_suma(ValorVenta) AS uv
FROM QM_CORVAX_DIA
WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END)
GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR);
WITH l AS MATERIALIZED (
    SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
           Consumo, ValorCosto, ValorVenta, 1 AS LINEA
    FROM QM_LINEAS_ESTADISTICA
    WHERE ESTADISTICA = upper(@Tipo)
      AND (FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES) OR IdCpte IN (SELECT ID FROM QM_ESTADISTICAS_DOCUMENTOS))),
n AS MATERIALIZED (
    SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
           rp_suma_exacta(Consumo) AS Consumo, rp_suma_exacta(ValorCosto) AS ValorCosto,
           rp_suma_exacta(ValorVenta) AS ValorVenta
    FROM (SELECT * FROM l
          UNION ALL
          SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                 Consumo, ValorCosto, ValorVenta, 0
          FROM QM_CORVAX_DIA
          WHERE FECHA IN (SELECT FECHA FROM l) AND FECHA NOT IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES))
    GROUP BY FECHA, IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR
    HAVING MAX(LINEA) = 1)
INSERT INTO QM_ESTADISTICAS_NUEVAS (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                                    Consumo, ValorCosto, ValorVenta, FILA_DIA, AntConsumo, AntValorCosto, AntValorVenta)
SELECT n.FECHA, n.UNEGOCIO, n.IDDEPOSITO, n.CUENTA, n.IDVENDEDOR, n.IDARTICULO, n.ArtMoneda, n.ArtCotizacion,
       n.Consumo, n.ValorCosto, n.ValorVenta, d.rowid, d.Consumo, d.ValorCosto, d.ValorVenta
FROM n
LEFT JOIN QM_CORVAX_DIA d
       ON d.FECHA = n.FECHA AND d.IDARTICULO IS n.IDARTICULO AND d.ArtMoneda IS n.ArtMoneda
      AND d.ArtCotizacion = n.ArtCotizacion AND d.UNEGOCIO IS n.UNEGOCIO AND d.IDDEPOSITO IS n.IDDEPOSITO
      AND d.CUENTA IS n.CUENTA AND d.IDVENDEDOR IS n.IDVENDEDOR;
INSERT INTO QM_ESTADISTICAS_CAMBIOS (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                                     Consumo, ValorCosto, ValorVenta, Filas, FILA_DIA, FILA_MES)
SELECT substr(d.FECHA, 1, 7) || '-01', d.UNEGOCIO, d.IDDEPOSITO, d.CUENTA, d.IDVENDEDOR, d.IDARTICULO, d.ArtMoneda, d.ArtCotizacion,
       -d.Consumo, -d.ValorCosto, -d.ValorVenta, -1, d.rowid,
       CASE WHEN d.FECHA < (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN
       (SELECT m.rowid FROM QM_CORVAX_MES m
        WHERE m.FECHA = substr(d.FECHA, 1, 7) || '-01' AND m.IDARTICULO IS d.IDARTICULO AND m.CUENTA IS d.CUENTA
          AND m.ArtMoneda IS d.ArtMoneda AND m.ArtCotizacion IS d.ArtCotizacion AND m.UNEGOCIO IS d.UNEGOCIO
          AND m.IDDEPOSITO IS d.IDDEPOSITO AND m.IDVENDEDOR IS d.IDVENDEDOR) END
FROM QM_CORVAX_DIA d
WHERE d.FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES)
  AND d.rowid NOT IN (SELECT FILA_DIA FROM QM_ESTADISTICAS_NUEVAS WHERE FILA_DIA IS NOT NULL);
INSERT INTO QM_ESTADISTICAS_CAMBIOS (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                                     Consumo, ValorCosto, ValorVenta, Filas, FILA_DIA, FILA_MES)
SELECT substr(n.FECHA, 1, 7) || '-01', n.UNEGOCIO, n.IDDEPOSITO, n.CUENTA, n.IDVENDEDOR, n.IDARTICULO, n.ArtMoneda, n.ArtCotizacion,
       n.Consumo - coalesce(n.AntConsumo, 0), n.ValorCosto - coalesce(n.AntValorCosto, 0),
       n.ValorVenta - coalesce(n.AntValorVenta, 0), n.FILA_DIA IS NULL, n.FILA_DIA,
       (SELECT m.rowid FROM QM_CORVAX_MES m
        WHERE m.FECHA = substr(n.FECHA, 1, 7) || '-01' AND m.IDARTICULO IS n.IDARTICULO AND m.CUENTA IS n.CUENTA
          AND m.ArtMoneda IS n.ArtMoneda AND m.ArtCotizacion IS n.ArtCotizacion AND m.UNEGOCIO IS n.UNEGOCIO
          AND m.IDDEPOSITO IS n.IDDEPOSITO AND m.IDVENDEDOR IS n.IDVENDEDOR)
FROM QM_ESTADISTICAS_NUEVAS n
WHERE n.FECHA < (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo))
  AND (n.FILA_DIA IS NULL OR n.Consumo IS NOT n.AntConsumo OR n.ValorCosto IS NOT n.AntValorCosto
       OR n.ValorVenta IS NOT n.AntValorVenta);
INSERT INTO QM_ESTADISTICAS_ANIOS (ANIO, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos)
SELECT substr(m.FECHA, 1, 4), m.IDARTICULO, m.ArtMoneda, m.ArtCotizacion,
       -rp_unidades(m.Consumo), -rp_unidades(m.ValorCosto), -rp_unidades(m.ValorVenta),
       -1, -rp_inexactos(m.Consumo, m.ValorCosto, m.ValorVenta)
FROM QM_CORVAX_MES m
WHERE m.rowid IN (SELECT FILA_MES FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL);
DELETE FROM QM_CORVAX_DIA WHERE rowid IN (SELECT FILA_DIA FROM QM_ESTADISTICAS_CAMBIOS WHERE Filas < 0);
UPDATE QM_CORVAX_DIA AS d
SET Consumo = n.Consumo, ValorCosto = n.ValorCosto, ValorVenta = n.ValorVenta
FROM QM_ESTADISTICAS_NUEVAS n
WHERE d.rowid = n.FILA_DIA
  AND (n.Consumo IS NOT n.AntConsumo OR n.ValorCosto IS NOT n.AntValorCosto OR n.ValorVenta IS NOT n.AntValorVenta);
INSERT INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta
FROM QM_ESTADISTICAS_NUEVAS
WHERE FILA_DIA IS NULL;
UPDATE QM_CORVAX_MES AS m
SET Consumo = coalesce(s.Consumo, m.Consumo), ValorCosto = coalesce(s.ValorCosto, m.ValorCosto),
    ValorVenta = coalesce(s.ValorVenta, m.ValorVenta), Filas = m.Filas + c.Filas,
    ESCALA = rp_escala(s.uc, s.uk, s.uv),
    UConsumo = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uc END,
    UValorCosto = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uk END,
    UValorVenta = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uv END
FROM (SELECT FILA_MES, SUM(Filas) AS Filas FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL GROUP BY FILA_MES) c
LEFT JOIN (SELECT x.rowid AS FILA_MES, rp_suma_exacta(d.Consumo) AS Consumo, rp_suma_exacta(d.ValorCosto) AS ValorCosto,
                  rp_suma_exacta(d.ValorVenta) AS ValorVenta, rp_unidades_suma(d.Consumo) AS uc,
                  rp_unidades_suma(d.ValorCosto) AS uk, rp_unidades_suma(d.ValorVenta) AS uv
           FROM QM_CORVAX_MES x
           JOIN QM_CORVAX_DIA d
             ON d.FECHA >= x.FECHA AND d.FECHA < substr(x.FECHA, 1, 7) || '-32' AND d.IDARTICULO IS x.IDARTICULO
            AND d.ArtMoneda IS x.ArtMoneda AND d.ArtCotizacion = x.ArtCotizacion AND d.UNEGOCIO IS x.UNEGOCIO
            AND d.IDDEPOSITO IS x.IDDEPOSITO AND d.CUENTA IS x.CUENTA AND d.IDVENDEDOR IS x.IDVENDEDOR
           WHERE x.rowid IN (SELECT FILA_MES FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL)
           GROUP BY x.rowid) s ON s.FILA_MES = c.FILA_MES
WHERE m.rowid = c.FILA_MES;
DELETE FROM QM_CORVAX_MES
WHERE rowid IN (SELECT FILA_MES FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL AND Filas < 0) AND Filas <= 0;
INSERT INTO QM_ESTADISTICAS_ANIOS (ANIO, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos)
SELECT substr(m.FECHA, 1, 4), m.IDARTICULO, m.ArtMoneda, m.ArtCotizacion,
       rp_unidades(m.Consumo), rp_unidades(m.ValorCosto), rp_unidades(m.ValorVenta),
       1, rp_inexactos(m.Consumo, m.ValorCosto, m.ValorVenta)
FROM QM_CORVAX_MES m
WHERE m.rowid IN (SELECT FILA_MES FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL);
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                           Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, UValorCosto, UValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       Consumo, ValorCosto, ValorVenta, Filas, rp_escala(uc, uk, uv),
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uc END, CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uk END,
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uv END
FROM (SELECT c.MES AS FECHA, c.UNEGOCIO AS UNEGOCIO, c.IDDEPOSITO AS IDDEPOSITO, c.CUENTA AS CUENTA,
       c.IDVENDEDOR AS IDVENDEDOR, c.IDARTICULO AS IDARTICULO, c.ArtMoneda AS ArtMoneda, c.ArtCotizacion AS ArtCotizacion,
       rp_suma_exacta(d.Consumo) AS Consumo, rp_suma_exacta(d.ValorCosto) AS ValorCosto,
       rp_suma_exacta(d.ValorVenta) AS ValorVenta, COUNT(*) AS Filas, rp_unidades_suma(d.Consumo) AS uc,
       rp_unidades_suma(d.ValorCosto) AS uk, rp_unidades_suma(d.ValorVenta) AS uv
FROM (SELECT MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion
      FROM QM_ESTADISTICAS_CAMBIOS
      WHERE FILA_MES IS NULL AND MES < (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo))
      GROUP BY MES, IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR
      HAVING SUM(Filas) > 0) c
JOIN QM_CORVAX_DIA d
  ON d.FECHA >= c.MES AND d.FECHA < substr(c.MES, 1, 7) || '-32' AND d.IDARTICULO IS c.IDARTICULO
 AND d.ArtMoneda IS c.ArtMoneda AND d.ArtCotizacion = c.ArtCotizacion AND d.UNEGOCIO IS c.UNEGOCIO
 AND d.IDDEPOSITO IS c.IDDEPOSITO AND d.CUENTA IS c.CUENTA AND d.IDVENDEDOR IS c.IDVENDEDOR
GROUP BY c.MES, c.IDARTICULO, c.CUENTA, c.ArtMoneda, c.ArtCotizacion, c.UNEGOCIO, c.IDDEPOSITO, c.IDVENDEDOR);
INSERT INTO QM_ESTADISTICAS_ANIOS (ANIO, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos)
SELECT substr(m.FECHA, 1, 4), m.IDARTICULO, m.ArtMoneda, m.ArtCotizacion,
       rp_unidades(m.Consumo), rp_unidades(m.ValorCosto), rp_unidades(m.ValorVenta),
       1, rp_inexactos(m.Consumo, m.ValorCosto, m.ValorVenta)
FROM (SELECT DISTINCT MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion
      FROM QM_ESTADISTICAS_CAMBIOS
      WHERE FILA_MES IS NULL AND MES < (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo))) c
JOIN QM_CORVAX_MES m
  ON m.FECHA = c.MES AND m.IDARTICULO IS c.IDARTICULO AND m.CUENTA IS c.CUENTA AND m.ArtMoneda IS c.ArtMoneda
 AND m.ArtCotizacion IS c.ArtCotizacion AND m.UNEGOCIO IS c.UNEGOCIO AND m.IDDEPOSITO IS c.IDDEPOSITO
 AND m.IDVENDEDOR IS c.IDVENDEDOR;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
                           Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, UValorCosto, UValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       Consumo, ValorCosto, ValorVenta, Filas, rp_escala(uc, uk, uv),
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uc END, CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uk END,
       CASE WHEN rp_escala(uc, uk, uv) > 1 THEN uv END
FROM (SELECT substr(FECHA, 1, 7) || '-01' AS FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       rp_suma_exacta(Consumo) AS Consumo, rp_suma_exacta(ValorCosto) AS ValorCosto,
       rp_suma_exacta(ValorVenta) AS ValorVenta, COUNT(*) AS Filas, rp_unidades_suma(Consumo) AS uc,
       rp_unidades_suma(ValorCosto) AS uk, rp_unidades_suma(ValorVenta) AS uv
FROM QM_CORVAX_DIA
WHERE FECHA >= (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo))
  AND FECHA < (SELECT substr(MAX(FECHA), 1, 7) || '-01' FROM QM_CORVAX_DIA)
GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR);
INSERT INTO QM_ESTADISTICAS_ANIOS (ANIO, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos)
SELECT substr(m.FECHA, 1, 4), m.IDARTICULO, m.ArtMoneda, m.ArtCotizacion,
       rp_unidades(m.Consumo), rp_unidades(m.ValorCosto), rp_unidades(m.ValorVenta),
       1, rp_inexactos(m.Consumo, m.ValorCosto, m.ValorVenta)
FROM QM_CORVAX_MES m
WHERE m.FECHA >= (SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo))
  AND m.FECHA < (SELECT substr(MAX(FECHA), 1, 7) || '-01' FROM QM_CORVAX_DIA);
UPDATE QM_ESTADISTICAS_ESTADO SET MES_DESDE = (SELECT substr(MAX(FECHA), 1, 7) || '-01' FROM QM_CORVAX_DIA)
WHERE TIPO = upper(@Tipo) AND MES_DESDE < (SELECT substr(MAX(FECHA), 1, 7) || '-01' FROM QM_CORVAX_DIA);
INSERT INTO QM_ESTADISTICAS_ANIOS (ANIO, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas,
                                   Inexactos, FILA_ANIO, SUMADA)
SELECT k.ANIO, k.IDARTICULO, k.ArtMoneda, k.ArtCotizacion, SUM(k.Consumo), SUM(k.ValorCosto), SUM(k.ValorVenta),
       SUM(k.Filas), SUM(k.Inexactos),
       (SELECT y.rowid FROM QM_CORVAX_ANIO y
        WHERE y.FECHA = k.ANIO || '-01-01' AND y.IDARTICULO IS k.IDARTICULO AND y.ArtMoneda IS k.ArtMoneda
          AND y.ArtCotizacion IS k.ArtCotizacion), 1
FROM QM_ESTADISTICAS_ANIOS k
WHERE k.SUMADA IS NULL
GROUP BY k.ANIO, k.IDARTICULO, k.ArtMoneda, k.ArtCotizacion;
DELETE FROM QM_ESTADISTICAS_ANIOS WHERE SUMADA IS NULL;
UPDATE QM_CORVAX_ANIO AS a
SET Consumo = a.Consumo + d.Consumo, ValorCosto = a.ValorCosto + d.ValorCosto, ValorVenta = a.ValorVenta + d.ValorVenta,
    Filas = a.Filas + d.Filas, Inexactos = a.Inexactos + d.Inexactos
FROM QM_ESTADISTICAS_ANIOS d
WHERE a.rowid = d.FILA_ANIO;
INSERT INTO QM_CORVAX_ANIO (FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos)
SELECT ANIO || '-01-01', IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos
FROM QM_ESTADISTICAS_ANIOS
WHERE FILA_ANIO IS NULL AND Filas > 0;
DELETE FROM QM_CORVAX_ANIO
WHERE rowid IN (SELECT FILA_ANIO FROM QM_ESTADISTICAS_ANIOS WHERE Filas < 0) AND Filas <= 0;
DELETE FROM QM_ESTADISTICAS_ANIOS;
DELETE FROM QM_ESTADISTICAS_CAMBIOS;
DELETE FROM QM_ESTADISTICAS_NUEVAS;
DELETE FROM QM_ESTADISTICAS_DOCUMENTOS;
DELETE FROM QM_ESTADISTICAS_PENDIENTES;
INSERT OR IGNORE INTO QM_ESTADISTICAS_ESTADO (TIPO, MES_DESDE) SELECT upper(@Tipo), (SELECT CASE WHEN MAX(FECHA) IS NULL THEN '' ELSE coalesce(date(MAX(FECHA), 'start of month', '+1 month'), '9999-12-01') END FROM QM_CORVAX_DIA)
