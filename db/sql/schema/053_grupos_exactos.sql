-- The profitability's monthly rows: each monthly row of a deposit with its
-- amounts folded into the four deposit groups, row by row (the report
-- engine sums them), as QM_CORVAX_DIA_GRUPOS folds the daily rows
-- (050_estadisticas.sql): Consumo1 ... ValorVenta4, each value times 1 when
-- the row's deposit is in group n, else 0; then the monthly row's ESCALA
-- and, per group, each amount's exact sum over it (U<amount><group>: the
-- monthly row's units where it keeps them, else its double; the sum is
-- U... / ESCALA, see 052_sumas_mensuales.sql), which the report engine adds
-- as the ranking's monthly rows. One text, run by the generator after
-- 052_sumas_mensuales.sql and by the data layer's upgrade of a database
-- whose view gave no ESCALA (which it drops and makes again).
DROP VIEW IF EXISTS QM_CORVAX_MES_GRUPOS;
CREATE VIEW QM_CORVAX_MES_GRUPOS AS
SELECT e.FECHA AS FECHA, e.UNEGOCIO AS UNEGOCIO, e.IDDEPOSITO AS IDDEPOSITO, e.CUENTA AS CUENTA,
       e.IDVENDEDOR AS IDVENDEDOR, e.IDARTICULO AS IDARTICULO, e.ArtMoneda AS ArtMoneda,
       e.ArtCotizacion AS ArtCotizacion,
       e.Consumo * COALESCE(g.G1, 0) AS Consumo1, e.Consumo * COALESCE(g.G2, 0) AS Consumo2,
       e.Consumo * COALESCE(g.G3, 0) AS Consumo3, e.Consumo * COALESCE(g.G4, 0) AS Consumo4,
       e.ValorCosto * COALESCE(g.G1, 0) AS ValorCosto1, e.ValorCosto * COALESCE(g.G2, 0) AS ValorCosto2,
       e.ValorCosto * COALESCE(g.G3, 0) AS ValorCosto3, e.ValorCosto * COALESCE(g.G4, 0) AS ValorCosto4,
       e.ValorVenta * COALESCE(g.G1, 0) AS ValorVenta1, e.ValorVenta * COALESCE(g.G2, 0) AS ValorVenta2,
       e.ValorVenta * COALESCE(g.G3, 0) AS ValorVenta3, e.ValorVenta * COALESCE(g.G4, 0) AS ValorVenta4,
       e.ESCALA AS ESCALA,
       COALESCE(e.UConsumo, e.Consumo) * COALESCE(g.G1, 0) AS UConsumo1,
       COALESCE(e.UConsumo, e.Consumo) * COALESCE(g.G2, 0) AS UConsumo2,
       COALESCE(e.UConsumo, e.Consumo) * COALESCE(g.G3, 0) AS UConsumo3,
       COALESCE(e.UConsumo, e.Consumo) * COALESCE(g.G4, 0) AS UConsumo4,
       COALESCE(e.UValorCosto, e.ValorCosto) * COALESCE(g.G1, 0) AS UValorCosto1,
       COALESCE(e.UValorCosto, e.ValorCosto) * COALESCE(g.G2, 0) AS UValorCosto2,
       COALESCE(e.UValorCosto, e.ValorCosto) * COALESCE(g.G3, 0) AS UValorCosto3,
       COALESCE(e.UValorCosto, e.ValorCosto) * COALESCE(g.G4, 0) AS UValorCosto4,
       COALESCE(e.UValorVenta, e.ValorVenta) * COALESCE(g.G1, 0) AS UValorVenta1,
       COALESCE(e.UValorVenta, e.ValorVenta) * COALESCE(g.G2, 0) AS UValorVenta2,
       COALESCE(e.UValorVenta, e.ValorVenta) * COALESCE(g.G3, 0) AS UValorVenta3,
       COALESCE(e.UValorVenta, e.ValorVenta) * COALESCE(g.G4, 0) AS UValorVenta4
FROM QM_CORVAX_MES e
LEFT JOIN QM_GRUPOS_DEPOSITOS g ON g.IDDEPOSITO = trim(e.IDDEPOSITO);
