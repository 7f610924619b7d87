-- Extension of the company schema: exact quantities. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).
--
-- The per-warehouse stock kept by the triggers of MV_STOCK holds DECIMAL(18,4) quantities, as the
-- server's decimals do: every sum the triggers and the grouping view make is rounded to the
-- column's four decimals, so that 7.556 never reads 7.5559999999 after a run of additions.

DROP TRIGGER IF EXISTS TR_MV_STOCK_INSERT;
CREATE TRIGGER TR_MV_STOCK_INSERT AFTER INSERT ON MV_STOCK WHEN NEW.ANULADO = 0
BEGIN
    INSERT INTO STK_STOCK (IDARTICULO, IDDEPOSITO, STOCK, CANT_BL)
    VALUES (NEW.IDARTICULO, NEW.IDDEPOSITO, round(NEW.CANTIDADUD, 4), round(COALESCE(NEW.CANT_BL, 0), 4))
    ON CONFLICT (IDARTICULO, IDDEPOSITO) DO UPDATE SET
        STOCK = round(STOCK + excluded.STOCK, 4), CANT_BL = round(CANT_BL + excluded.CANT_BL, 4);
END;

DROP TRIGGER IF EXISTS TR_MV_STOCK_DELETE;
CREATE TRIGGER TR_MV_STOCK_DELETE AFTER DELETE ON MV_STOCK WHEN OLD.ANULADO = 0
BEGIN
    UPDATE STK_STOCK SET STOCK = round(STOCK - OLD.CANTIDADUD, 4),
                         CANT_BL = round(CANT_BL - COALESCE(OLD.CANT_BL, 0), 4)
    WHERE IDARTICULO = OLD.IDARTICULO AND IDDEPOSITO = OLD.IDDEPOSITO;
END;

DROP TRIGGER IF EXISTS TR_MV_STOCK_UPDATE;
CREATE TRIGGER TR_MV_STOCK_UPDATE AFTER UPDATE OF IDARTICULO, IDDEPOSITO, CANTIDADUD, CANT_BL, ANULADO ON MV_STOCK
BEGIN
    UPDATE STK_STOCK SET STOCK = round(STOCK - OLD.CANTIDADUD, 4),
                         CANT_BL = round(CANT_BL - COALESCE(OLD.CANT_BL, 0), 4)
    WHERE OLD.ANULADO = 0 AND IDARTICULO = OLD.IDARTICULO AND IDDEPOSITO = OLD.IDDEPOSITO;
    INSERT INTO STK_STOCK (IDARTICULO, IDDEPOSITO, STOCK, CANT_BL)
    SELECT NEW.IDARTICULO, NEW.IDDEPOSITO, round(NEW.CANTIDADUD, 4), round(COALESCE(NEW.CANT_BL, 0), 4)
    WHERE NEW.ANULADO = 0
    ON CONFLICT (IDARTICULO, IDDEPOSITO) DO UPDATE SET
        STOCK = round(STOCK + excluded.STOCK, 4), CANT_BL = round(CANT_BL + excluded.CANT_BL, 4);
END;

-- Rows summed before these triggers existed.
UPDATE STK_STOCK SET STOCK = round(STOCK, 4), CANT_BL = round(CANT_BL, 4)
WHERE STOCK <> round(STOCK, 4) OR CANT_BL <> round(CANT_BL, 4);

-- Stock per warehouse with size/colour children added up under their parent article (the sum
-- rounded to the quantity's scale).
DROP VIEW IF EXISTS Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor;
CREATE VIEW Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor AS
SELECT * FROM STK_MA_ARTICULOS WHERE instr(IdArticulo, '|') = 0
UNION ALL
SELECT CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END AS IdArticulo, a.ID, a.Descripcion, a.presentacion, a.IdUnidad, a.idTipo, a.idRubro, a.IdFamilia, a.CodigoBarra, a.CODIGOBARRADUN, a.CODIGOBARRA1, a.CODIGOBARRA2, a.CODIGOBARRA3, a.CODIGOBARRA4, a.UD_TTE, a.UMCB1, a.UMCB2, a.UMCB3, a.UMCB4, a.CuentaProveedor, a.CodigoArtProveedor, a.Costo, a.Moneda, a.fhultimocosto, a.fhalta, a.precio1, a.precio2, a.precio3, a.precio4, a.precio5, a.precio6, a.precio7, a.precio8, a.TasaIVA, a.Exento, a.Pesable, a.UsaSerie, a.UsaLote, a.Suspendido, a.no_controla_stock, a.perecedero, a.Largo, a.TalleDefault, a.PuntoPedido, a.RutaImagen, a.Imagen, a.DesdeTrigger, s.IDDEPOSITO AS Deposito, CASE WHEN typeof(SUM(s.STOCK)) = 'integer' THEN SUM(s.STOCK) ELSE round(SUM(s.STOCK), 4) END AS Stock, r.Descripcion AS descRubro, NULL AS idarticulo_padre
FROM STK_STOCK s JOIN V_MA_ARTICULOS a ON a.IdArticulo = CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END
LEFT JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro
WHERE instr(s.IDARTICULO, '|') > 0
GROUP BY 1, s.IDDEPOSITO;
