-- Extension of the company schema: the open balance of the documents that receipts and payments settle. Applied
-- after ext_receipts.sql on new databases and as part of the step to version 2; the step to version 4, which
-- brought the purchase documents into the view, runs it again, so every statement must be idempotent.

-- Open balance of every document that has applications: its amount less what was applied to it, per account.
-- Sales documents come from V_MV_CPTE, purchase documents from C_MV_CPTE, where the supplier's account is part of
-- the key (two suppliers may use the same number); a purchase type that also stands in V_MV_CPTE is taken from there.
DROP VIEW IF EXISTS VE_SALDOAPLICACION;
CREATE VIEW VE_SALDOAPLICACION AS
    SELECT A.TCO_ORIGEN AS TCO_ORIGEN, A.SUCURSAL_ORIGEN AS SUCURSAL_ORIGEN, A.NUMERO_ORIGEN AS NUMERO_ORIGEN,
           A.LETRA_ORIGEN AS LETRA_ORIGEN, A.CUENTA AS CUENTA, MAX(C.IMPORTE) - SUM(A.IMPORTE) AS SALDO
    FROM MV_APLICACION A
    JOIN V_MV_CPTE C ON C.TC = A.TCO_ORIGEN AND C.IDCOMPROBANTE = A.SUCURSAL_ORIGEN || A.NUMERO_ORIGEN || A.LETRA_ORIGEN
    GROUP BY A.TCO_ORIGEN, A.SUCURSAL_ORIGEN, A.NUMERO_ORIGEN, A.LETRA_ORIGEN, A.CUENTA
    UNION ALL
    SELECT A.TCO_ORIGEN, A.SUCURSAL_ORIGEN, A.NUMERO_ORIGEN, A.LETRA_ORIGEN, A.CUENTA, MAX(C.IMPORTE) - SUM(A.IMPORTE)
    FROM MV_APLICACION A
    JOIN C_MV_CPTE C ON C.TC = A.TCO_ORIGEN AND C.IDCOMPROBANTE = A.SUCURSAL_ORIGEN || A.NUMERO_ORIGEN || A.LETRA_ORIGEN
                    AND C.CUENTA = A.CUENTA
    WHERE NOT EXISTS (SELECT 1 FROM V_MV_CPTE V WHERE V.TC = C.TC AND V.IDCOMPROBANTE = C.IDCOMPROBANTE)
    GROUP BY A.TCO_ORIGEN, A.SUCURSAL_ORIGEN, A.NUMERO_ORIGEN, A.LETRA_ORIGEN, A.CUENTA;
