-- PARAMS: @Tipo
-- Rebuilds the monthly statistics QM_CORVAX_MES of kind @Tipo ('V': sales)
-- from the lines of the documents whose type feeds that kind, one row per
-- month (FECHA the text m/yyyy), business unit, deposit, customer, salesman
-- and article.
INSERT INTO QM_TIPO_ESTADISTICA (TIPO) VALUES (upper(@Tipo));
DELETE FROM QM_TIPO_ESTADISTICA;
DELETE FROM QM_CORVAX_MES;
INSERT INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT CAST(strftime('%m', FECHA) AS INTEGER) || '/' || strftime('%Y', FECHA),
       UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)
FROM QM_LINEAS_ESTADISTICA
WHERE ESTADISTICA = upper(@Tipo)
GROUP BY strftime('%Y-%m', FECHA), UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO
