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
-- (QM_ESTADISTICAS_CLAVES), a monthly row going when it sums no daily row
-- any more. The result is the rows a full rebuild gives.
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
GROUP BY FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta), COUNT(*)
FROM QM_CORVAX_DIA
WHERE FECHA >= (SELECT CASE WHEN EXISTS (SELECT 1 FROM QM_ESTADISTICAS_ESTADO WHERE TIPO = upper(@Tipo)) THEN '9999' ELSE '' END)
GROUP BY substr(FECHA, 1, 7), UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion;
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
GROUP BY FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion;
INSERT INTO QM_ESTADISTICAS_CLAVES (MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, 1
FROM QM_CORVAX_DIA WHERE FECHA IN (SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES);
UPDATE QM_CORVAX_MES AS m
SET Consumo = m.Consumo + d.Consumo, ValorCosto = m.ValorCosto + d.ValorCosto, ValorVenta = m.ValorVenta + d.ValorVenta,
    Filas = m.Filas + d.Filas
FROM QM_CAMBIOS_MES d
WHERE m.FECHA = d.MES AND m.IDARTICULO = d.IDARTICULO AND m.CUENTA = d.CUENTA AND m.UNEGOCIO IS d.UNEGOCIO
  AND m.IDDEPOSITO IS d.IDDEPOSITO AND m.IDVENDEDOR IS d.IDVENDEDOR AND m.ArtMoneda IS d.ArtMoneda
  AND m.ArtCotizacion IS d.ArtCotizacion;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas)
SELECT d.MES, d.UNEGOCIO, d.IDDEPOSITO, d.CUENTA, d.IDVENDEDOR, d.IDARTICULO, d.ArtMoneda, d.ArtCotizacion,
       d.Consumo, d.ValorCosto, d.ValorVenta, d.Filas
FROM QM_CAMBIOS_MES d
WHERE d.Filas > 0 AND NOT EXISTS (SELECT 1 FROM QM_CORVAX_MES m WHERE m.FECHA = d.MES AND m.IDARTICULO = d.IDARTICULO AND m.CUENTA = d.CUENTA AND m.UNEGOCIO IS d.UNEGOCIO
  AND m.IDDEPOSITO IS d.IDDEPOSITO AND m.IDVENDEDOR IS d.IDVENDEDOR AND m.ArtMoneda IS d.ArtMoneda
  AND m.ArtCotizacion IS d.ArtCotizacion);
DELETE FROM QM_CORVAX_MES WHERE rowid IN (
  SELECT m.rowid FROM QM_CAMBIOS_MES d JOIN QM_CORVAX_MES m ON m.FECHA = d.MES AND m.IDARTICULO = d.IDARTICULO
  AND m.CUENTA = d.CUENTA WHERE d.Filas < 0 AND m.Filas <= 0);
DELETE FROM QM_ESTADISTICAS_CLAVES;
DELETE FROM QM_ESTADISTICAS_PENDIENTES;
INSERT OR IGNORE INTO QM_ESTADISTICAS_ESTADO (TIPO) VALUES (upper(@Tipo))
