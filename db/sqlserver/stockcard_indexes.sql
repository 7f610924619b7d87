-- Indexes for the stock card on a company database of the suite kept on SQL Server: the per-warehouse panel's
-- pending-delivery sum (SELECT SUM(PENDIENTE) FROM VT_V_MV_Insumos_RepartoPendiente WHERE idArticulo = ...) finds
-- the article's voucher items and each item's voucher, with the columns the view tests and subtracts, in these
-- two indexes instead of reading a row of each table for every item. The embedded shops get the same in their
-- schema (db/sqlite/ext_stockcard.sql).
--
-- Run it once on the company's database, for instance
--     sqlcmd -S SERVER -d DATABASE -E -i stockcard_indexes.sql
-- by a login that may alter the tables. Running it again changes nothing: an index already there is left as it
-- is, and a name that is not a table of the database (a view) is skipped. Each index is built offline: the table
-- takes no writes until its index is built (seconds to a few minutes on a large database), so run it when the
-- suite's programs are idle.
--
-- The voucher index covers the flags rather than being limited to the vouchers with pending deliveries (a filtered
-- index): writes into a table with a filtered index fail under some SET options (QUOTED_IDENTIFIER OFF, for
-- instance), which older programs and procedures of the suite may run with. The movement card's own index of the
-- embedded schema (IX_MV_STOCK_FICHA: every column of the movements by article and date) has no counterpart here:
-- on SQL Server the movements behind V_MV_STOCK are the suite's own tables, stored as the suite keeps them.
SET NOCOUNT ON;
GO

IF OBJECT_ID(N'dbo.V_MV_CPTEINSUMOS', N'U') IS NOT NULL
   AND NOT EXISTS (SELECT * FROM sys.indexes
                   WHERE name = N'IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE' AND object_id = OBJECT_ID(N'dbo.V_MV_CPTEINSUMOS'))
    CREATE NONCLUSTERED INDEX IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE
        ON dbo.V_MV_CPTEINSUMOS (IDARTICULO, TC, IDCOMPROBANTE, IdComplemento)
        INCLUDE (CANTIDAD, CANTIDADENTREGADA);
GO

IF OBJECT_ID(N'dbo.V_MV_CPTE', N'U') IS NOT NULL
   AND NOT EXISTS (SELECT * FROM sys.indexes
                   WHERE name = N'IX_V_MV_CPTE_REPARTO' AND object_id = OBJECT_ID(N'dbo.V_MV_CPTE'))
    CREATE NONCLUSTERED INDEX IX_V_MV_CPTE_REPARTO
        ON dbo.V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento)
        INCLUDE (REPARTO, ANULADA);
GO
