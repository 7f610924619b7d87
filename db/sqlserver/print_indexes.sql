-- The index the voucher print needs on a company database of the suite kept on SQL Server. Before the report reads a
-- workstation's print rows, the print reads them again inside a short transaction that holds them (SELECT * FROM
-- AUX_MV_CPTE WITH (UPDLOCK, REPEATABLEREAD, FORCESEEK) WHERE USUARIO = '<workstation>' ORDER BY ID), and every build
-- deletes the workstation's rows (WHERE USUARIO = ...) before it writes its own. With this index the read seeks,
-- orders and holds only the workstation's own rows (no range past them: the first row of the next workstation stays
-- free), and builds of other workstations go on. FORCESEEK keeps the server on the index even where it would rather
-- scan (a small print table in which one workstation's rows are a large share): a scan holds every row it reads, the
-- whole table, every other workstation's build waits until the print's read is over, and two workstations printing
-- at once may end in a deadlock.
--
-- The index holds USUARIO and ID, in that order: what the read seeks by and orders by, and what the holds are taken
-- on. The rest of each row (the print's columns, some of them long texts) is read from the table through its key;
-- an index that carried every column would be a second copy of the table, written again by every row of every build.
-- The embedded shops get the same through their schema (db/sqlite/ext_vouchers.sql, IX_AUX_MV_CPTE_USUARIO).
--
-- Without an index to seek by (the script never run, or the index disabled) the server refuses FORCESEEK, and the
-- program then reads without it (WITH (UPDLOCK, REPEATABLEREAD)): the print still works, holding the whole table for its
-- read, with the waits and the deadlocks above.
--
-- Run it once on the company's database, for instance
--     sqlcmd -S SERVER -d DATABASE -E -i print_indexes.sql
-- by a login that may alter the table. Running it again changes nothing: an index of this name already there on
-- USUARIO and ID (in that order, those two columns alone, both ascending, enabled, not filtered and not a
-- hypothetical index of the tuning advisor's, which holds no rows and no server reads) is left as it is; one of this
-- name that is anything else is dropped and made again (told by a message); and a database without the table (or
-- where AUX_MV_CPTE is not a table) is skipped. An index of this name that is not that one and backs a constraint
-- (a primary key, a unique constraint) is not dropped: the script says so in an error message and changes nothing,
-- and the constraint is the administrator's to change. The messages are plain ASCII, as sqlcmd reads a script in the
-- console's code page. The index is built offline: the table takes no writes until it is built (seconds on the print
-- table, which holds only the workstations' last prints), so run it when nobody prints.
SET NOCOUNT ON;
GO

IF OBJECT_ID(N'dbo.AUX_MV_CPTE', N'U') IS NOT NULL
   AND EXISTS (SELECT * FROM sys.indexes
               WHERE name = N'IX_AUX_MV_CPTE_USUARIO_ID' AND object_id = OBJECT_ID(N'dbo.AUX_MV_CPTE'))
   AND NOT EXISTS (SELECT * FROM sys.indexes AS i
                   WHERE i.name = N'IX_AUX_MV_CPTE_USUARIO_ID' AND i.object_id = OBJECT_ID(N'dbo.AUX_MV_CPTE')
                     AND i.is_disabled = 0 AND i.has_filter = 0 AND i.is_hypothetical = 0
                     AND (SELECT COUNT(*) FROM sys.index_columns AS ic
                          WHERE ic.object_id = i.object_id AND ic.index_id = i.index_id) = 2
                     AND EXISTS (SELECT * FROM sys.index_columns AS ic
                                 JOIN sys.columns AS c ON c.object_id = ic.object_id AND c.column_id = ic.column_id
                                 WHERE ic.object_id = i.object_id AND ic.index_id = i.index_id
                                   AND ic.key_ordinal = 1 AND ic.is_descending_key = 0
                                   AND UPPER(c.name) = N'USUARIO')
                     AND EXISTS (SELECT * FROM sys.index_columns AS ic
                                 JOIN sys.columns AS c ON c.object_id = ic.object_id AND c.column_id = ic.column_id
                                 WHERE ic.object_id = i.object_id AND ic.index_id = i.index_id
                                   AND ic.key_ordinal = 2 AND ic.is_descending_key = 0
                                   AND UPPER(c.name) = N'ID'))
BEGIN
    IF EXISTS (SELECT * FROM sys.indexes
               WHERE name = N'IX_AUX_MV_CPTE_USUARIO_ID' AND object_id = OBJECT_ID(N'dbo.AUX_MV_CPTE')
                 AND (is_primary_key = 1 OR is_unique_constraint = 1))
        RAISERROR (N'IX_AUX_MV_CPTE_USUARIO_ID de AUX_MV_CPTE no es el indice sobre (USUARIO, ID) y sostiene una restriccion: no se lo cambia. Quite la restriccion y ejecute este script de nuevo.', 16, 1);
    ELSE
    BEGIN
        PRINT N'IX_AUX_MV_CPTE_USUARIO_ID de AUX_MV_CPTE no era el indice sobre (USUARIO, ID): se lo crea de nuevo.';
        DROP INDEX IX_AUX_MV_CPTE_USUARIO_ID ON dbo.AUX_MV_CPTE;
    END
END
GO

IF OBJECT_ID(N'dbo.AUX_MV_CPTE', N'U') IS NOT NULL
   AND NOT EXISTS (SELECT * FROM sys.indexes
                   WHERE name = N'IX_AUX_MV_CPTE_USUARIO_ID' AND object_id = OBJECT_ID(N'dbo.AUX_MV_CPTE'))
    CREATE NONCLUSTERED INDEX IX_AUX_MV_CPTE_USUARIO_ID
        ON dbo.AUX_MV_CPTE (USUARIO, ID);
GO
