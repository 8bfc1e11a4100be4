-- The monthly rows' exact sums: each monthly value is the exact sum of its
-- daily values (every daily value read as the amount it stands for, as a
-- report adds the daily rows), kept so that it reads back as that sum to its
-- last unit of 1/10,000 up to about 9.2 * 10^14, where a double holds it no
-- more. One text, run by the generator after 050_estadisticas.sql and by the
-- data layer's upgrade of a database made before them (which then works the
-- monthly values out again from the daily rows).
--
-- Consumo, ValorCosto and ValorVenta keep the double nearest the sum, for
-- every reader of the table. ESCALA: 10000 when the three sums are decimals
-- of four places whose units of 1/10,000 fit 64 bits and a double does not
-- read back as its sum (from about 7 * 10^13 with cents, 5.5 * 10^11 with
-- four decimals: rp_escala), UConsumo, UValorCosto and UValorVenta then
-- holding those units as integers (the sum is U... / ESCALA, read exactly by
-- the report's grouping, as the yearly totals are); else 1 and the three
-- are NULL (the doubles read back as the sums, or are the values). A row
-- written without them (a tool) reads as its doubles.
ALTER TABLE QM_CORVAX_MES ADD COLUMN ESCALA REAL NOT NULL DEFAULT 1;
ALTER TABLE QM_CORVAX_MES ADD COLUMN UConsumo INTEGER;
ALTER TABLE QM_CORVAX_MES ADD COLUMN UValorCosto INTEGER;
ALTER TABLE QM_CORVAX_MES ADD COLUMN UValorVenta INTEGER;
-- The period first, then the article, then what a ranking of articles sums:
-- rankings by article read the index alone, in period order, their exact
-- sums too.
DROP INDEX IF EXISTS IX_QM_CORVAX_MES_FECHA;
CREATE INDEX IX_QM_CORVAX_MES_FECHA ON QM_CORVAX_MES
    (FECHA, IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, ESCALA, UConsumo,
     UValorCosto, UValorVenta);
