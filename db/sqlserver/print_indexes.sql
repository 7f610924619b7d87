-- The index the voucher print needs on a company database of the suite kept on SQL Server. Before the report reads a
-- workstation's print rows, the print reads them again inside a short transaction that holds them (SELECT * FROM
-- AUX_MV_CPTE WITH (UPDLOCK, HOLDLOCK) WHERE USUARIO = '<workstation>' ORDER BY ID), and every build deletes the
-- workstation's rows (WHERE USUARIO = ...) before it writes its own. Without an index that begins with USUARIO the
-- server reads, and holds, the whole table for that: every other workstation's build waits until the print's read
-- is over, and two workstations printing at once may end in a deadlock. With this one the read finds, orders and
-- holds only the workstation's own rows (and the gap after them), and builds of other workstations go on.
--
-- The index holds USUARIO and ID, in that order: what the read seeks by and orders by, and what the holds are taken
-- on. The rest of each row (the print's columns, some of them long texts) is read from the table through its key;
-- an index that carried every column would be a second copy of the table, written again by every row of every build.
-- The embedded shops get the same through their schema (db/sqlite/ext_vouchers.sql, IX_AUX_MV_CPTE_USUARIO).
--
-- Run it once on the company's database, for instance
--     sqlcmd -S SERVER -d DATABASE -E -i print_indexes.sql
-- by a login that may alter the table. Running it again changes nothing: an index already there is left as it is,
-- and a database without the table (or where AUX_MV_CPTE is not a table) is skipped. The index is built offline:
-- the table takes no writes until it is built (seconds on the print table, which holds only the workstations' last
-- prints), so run it when nobody prints.
SET NOCOUNT ON;
GO

IF OBJECT_ID(N'dbo.AUX_MV_CPTE', N'U') IS NOT NULL
   AND NOT EXISTS (SELECT * FROM sys.indexes
                   WHERE name = N'IX_AUX_MV_CPTE_USUARIO_ID' AND object_id = OBJECT_ID(N'dbo.AUX_MV_CPTE'))
    CREATE NONCLUSTERED INDEX IX_AUX_MV_CPTE_USUARIO_ID
        ON dbo.AUX_MV_CPTE (USUARIO, ID);
GO
