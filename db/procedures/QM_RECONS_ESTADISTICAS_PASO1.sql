-- PARAMS: @Tipo
-- Rebuilds the daily statistics QM_CORVAX_DIA of kind @Tipo ('V': sales)
-- from the lines of the documents whose type feeds that kind, one row per
-- day, business unit, deposit, customer, salesman and article.
INSERT INTO QM_TIPO_ESTADISTICA (TIPO) VALUES (upper(@Tipo));
DELETE FROM QM_TIPO_ESTADISTICA;
DELETE FROM QM_CORVAX_DIA;
INSERT INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO,
                           ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta)
SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion,
       SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)
FROM QM_LINEAS_ESTADISTICA
WHERE ESTADISTICA = upper(@Tipo)
GROUP BY FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO
