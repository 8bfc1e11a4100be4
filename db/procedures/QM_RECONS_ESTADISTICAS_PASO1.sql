-- PARAMS: @Tipo
-- Brings the statistics of kind @Tipo ('V': sales) up to date with the sales,
-- in one transaction (EXEC's): the daily rows QM_CORVAX_DIA (one per day,
-- business unit, deposit, customer, salesman, article and rate of the sale)
-- and the monthly rows QM_CORVAX_MES (the same per month, FECHA the month's
-- first day).
-- First run, or after QM_ESTADISTICAS_ESTADO lost its row (a repair, or a
-- change that touches every day): both tables are rebuilt from all the
-- lines, one INSERT ... SELECT ... GROUP BY each.
-- Otherwise only the days recorded in QM_ESTADISTICAS_PENDIENTES by the
-- triggers on the sales are rebuilt, and their months take the difference:
-- the old daily rows of those days subtracted and the new ones added
-- (QM_ESTADISTICAS_CLAVES, summed by month and grain in
-- QM_ESTADISTICAS_CAMBIOS with the monthly row each one changes, found once),
-- a monthly row going when it sums no daily row any more.
-- Both full-rebuild statements group in the order of the tables' date index,
-- so their rows are written in index order. The result is the rows a full rebuild gives.
-- The full-rebuild statements read FECHA >= '' on a first run and
-- FECHA >= '9999' (nothing, through the date indexes) otherwise.
INSERT INTO QM_TIPO_ESTADISTICA (TIPO) VALUES (upper(@Tipo));
DELETE FROM QM_TIPO_ESTADISTICA;
DELETE FROM QM_CORVAX_DIA WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END);
DELETE FROM QM_CORVAX_MES WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END);
DELETE FROM QM_ESTADISTICAS_PENDIENTES WHERE NOT EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo));
INSERT INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)
FROM QM_LINEAS_ESTADISTICA
WHERE ESTADISTICA = upper(@Tipo) AND FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END)
GROUP BY FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta), COUNT(*)
FROM QM_CORVAX_DIA
WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END)
GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR;
DELETE FROM QM_ESTADISTICAS_CLAVES;
INSERT INTO QM_ESTADISTICAS_CLAVES (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, -Consumo, -ValorCosto, -ValorVenta, -1
FROM QM_CORVAX_DIA WHERE FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES);
DELETE FROM QM_CORVAX_DIA WHERE FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES);
INSERT INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)
FROM QM_LINEAS_ESTADISTICA
WHERE ESTADISTICA = upper(@Tipo) AND FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES)
GROUP BY FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR;
INSERT INTO QM_ESTADISTICAS_CLAVES (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, 1
FROM QM_CORVAX_DIA WHERE FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES);
DELETE FROM QM_ESTADISTICAS_CAMBIOS;
INSERT INTO QM_ESTADISTICAS_CAMBIOS (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, FILA_MES)
SELECT d.MES, d.UNEGOCIO, d.IDDEPOSITO, d.CUENTA, d.IDVENDEDOR, d.IDARTICULO, d.ArtMoneda, d.ArtCotizacion,
       d.Consumo, d.ValorCosto, d.ValorVenta, d.Filas,
       (SELECT m.rowid FROM QM_CORVAX_MES m
        WHERE m.FECHA = d.MES AND m.IDARTICULO IS d.IDARTICULO AND m.CUENTA IS d.CUENTA AND m.ArtMoneda IS d.ArtMoneda
          AND m.ArtCotizacion IS d.ArtCotizacion AND m.UNEGOCIO IS d.UNEGOCIO AND m.IDDEPOSITO IS d.IDDEPOSITO
          AND m.IDVENDEDOR IS d.IDVENDEDOR)
FROM QM_CAMBIOS_MES d;
UPDATE QM_CORVAX_MES AS m
SET Consumo = m.Consumo + c.Consumo, ValorCosto = m.ValorCosto + c.ValorCosto, ValorVenta = m.ValorVenta + c.ValorVenta,
    Filas = m.Filas + c.Filas
FROM QM_ESTADISTICAS_CAMBIOS c
WHERE m.rowid = c.FILA_MES;
DELETE FROM QM_CORVAX_MES
WHERE rowid IN (SELECT FILA_MES FROM QM_ESTADISTICAS_CAMBIOS WHERE FILA_MES IS NOT NULL AND Filas < 0) AND Filas <= 0;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas
FROM QM_ESTADISTICAS_CAMBIOS
WHERE FILA_MES IS NULL AND Filas > 0
ORDER BY MES, IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion;
DELETE FROM QM_ESTADISTICAS_CAMBIOS;
DELETE FROM QM_ESTADISTICAS_CLAVES;
DELETE FROM QM_ESTADISTICAS_PENDIENTES;
INSERT OR IGNORE INTO QM_ESTADISTICAS_ESTADO (TIPO) VALUES (upper(@Tipo))
