#include "printing/vouchers/MarcaImpresion.h"

#include <QCryptographicHash>
#include <QVector>
#include <chrono>
#include <cstring>
#include <memory>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/Engine.h"
#include "platform/ado/RecordsetData.h"
#include "platform/ado/StatementPause.h"
#include "platform/ado/sqlite/SqliteEngine.h"

namespace impresion {

namespace {

// One value into the digest, the same whichever way the recordset hands it
// over (where it lies, or as a QVariant): its kind and its bytes, each with
// its length, so that no two different rows give the same stream (Null, ""
// and 0 apart, a value's end never read as the next one's start).
class Huella {
public:
    void agrega(const ado::Recordset& rs, int columna)
    {
        ado::CellView v;
        if (rs.peek(columna, v)) {
            switch (v.kind) {
            case ado::CellView::Null:
                return marca('N');
            case ado::CellView::Text:
                return texto(v.chars, v.length);
            case ado::CellView::Int:
                return numero('I', v.i);
            case ado::CellView::Double:
                return numero('D', qint64(v.bits()));
            default:
                break;   // dates and booleans as their QVariant
            }
        }
        const QVariant valor = rs(columna).Value();
        switch (valor.isNull() ? QMetaType::UnknownType : valor.typeId()) {
        case QMetaType::UnknownType:
            return marca('N');
        case QMetaType::QString: {
            const QString t = valor.toString();
            return texto(reinterpret_cast<const char16_t*>(t.utf16()), t.size());
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return numero('I', valor.toLongLong());
        case QMetaType::Double: {
            const double d = valor.toDouble();
            qint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            return numero('D', bits);
        }
        default: {
            numero('V', valor.typeId());
            const QByteArray b = valor.typeId() == QMetaType::QByteArray ? valor.toByteArray() : valor.toString().toUtf8();
            numero('L', b.size());
            h_.addData(b);
        }
        }
    }
    QByteArray resultado() const { return h_.result(); }

private:
    void marca(char c) { h_.addData(QByteArrayView(&c, 1)); }
    void numero(char c, qint64 n)
    {
        marca(c);
        h_.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
    }
    void texto(const char16_t* c, qsizetype n)
    {
        numero('T', n);
        h_.addData(QByteArrayView(reinterpret_cast<const char*>(c), n * qsizetype(sizeof(char16_t))));
    }
    QCryptographicHash h_{QCryptographicHash::Sha1};
};

bool esOracle()
{
    return gDB().gCnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive);
}

} // namespace

QString SentenciaMarca(const QString& clave, Lectura como)
{
    // Oracle has no such hints (its readers never wait for writers): there
    // the read only checks.
    const bool oracle = esOracle();
    QString sugerencias;
    if (!oracle && como == Lectura::Retiene)
        sugerencias = QStringLiteral(" WITH (UPDLOCK, REPEATABLEREAD, FORCESEEK)");
    else if (!oracle && como == Lectura::RetieneSinIndice)
        sugerencias = QStringLiteral(" WITH (UPDLOCK, REPEATABLEREAD)");
    return QStringLiteral("SELECT * FROM AUX_MV_CPTE") + sugerencias + QStringLiteral(" WHERE USUARIO = '")
           + textosql::ComillasSql(clave.trimmed()) + QStringLiteral("' ORDER BY ID");
}

QString SentenciaRetieneClave(const QString& clave, int esperaMs)
{
    // sp_getapplock compares its resource byte for byte, while the rows are
    // matched under the collation of the print table's USUARIO column (the
    // database's own unless the shop declared the column otherwise): keys
    // that differ only in case, accents or width (as that collation sees
    // them) share the rows. So the lock is taken on the key as the rows
    // match it: the server computes CHECKSUM of the key, which is equal for
    // values of one type that are equal under = (its documented hash
    // property); the key is given as the rows' statements give it (the
    // quoting helper's literal) and takes the column's type and collation
    // from an empty read of it through COALESCE (the column's collation,
    // implicit, outranks the literal's). Two keys that are not equal may
    // share a checksum: their prints then take turns, which costs a wait,
    // never a print. The resource names the table and the checksum.
    //
    // A transaction owner needs the transaction open on the server, which
    // it opens at the first statement that reads a table: the empty read of
    // the print table before the lock does that.
    return QStringLiteral("DECLARE @Resultado int, @Recurso nvarchar(255); SELECT TOP (0) @Resultado = 0 FROM AUX_MV_CPTE WITH "
                          "(NOLOCK); SET @Recurso = N'AUX_MV_CPTE|' + CONVERT(nvarchar(11), CHECKSUM(COALESCE((SELECT TOP (0) "
                          "USUARIO FROM AUX_MV_CPTE WITH (NOLOCK)), '")
           + textosql::ComillasSql(clave.trimmed())
           + QStringLiteral("'))); EXEC @Resultado = sp_getapplock @Resource = @Recurso, @LockMode = 'Exclusive', @LockOwner = "
                            "'Transaction', @LockTimeout = ")
           + QString::number(esperaMs) + QStringLiteral("; SELECT @Resultado AS Resultado");
}

void RetieneClave(const QString& clave)
{
    ado::Connection& cnn = gDB().gCnn;
    const ado::Engine* motor = cnn.engine();
    if (!motor || motor->name() == QLatin1String("sqlite") || esOracle())
        return;
    ado::Recordset rs = cnn.Execute(SentenciaRetieneClave(clave, cnn.WaitForLocks() ? ado::SqliteEngine::busyTimeoutMs() : 0),
                                    nullptr, -1);
    long resultado = -999;
    if (rs.State() == ado::adStateOpen) {
        if (!rs.Eof())
            resultado = long(rs(0).Value().toLongLong());
        rs.Close();
    }
    // 0 and 1: held (at once, or after a wait); -1 the wait ran out, -2 the
    // request was cancelled, -3 it was chosen to end a deadlock: the key is
    // in use; anything else, the server did not take it.
    if (resultado >= 0)
        return;
    if (resultado >= -3)
        throw vb::VbError(ado::lockTimeout(QStringLiteral("sp_getapplock")));
    throw vb::VbError(vb::ErrInfo{ado::err::CommandError,
                                  QStringLiteral("El servidor no retuvo la clave de impresión %1 (sp_getapplock respondió %2).")
                                      .arg(clave.trimmed())
                                      .arg(resultado),
                                  QStringLiteral("sp_getapplock"), QStringLiteral("42000"), 0});
}

bool LecturaRetiene()
{
    return !esOracle();
}

bool SinIndiceParaBuscar(const vb::VbError& e)
{
    // 8622: no plan can honour the hints (no index lets the server seek the
    // key); 321: a hint the server does not know (one before FORCESEEK).
    return e.info().NativeError == 8622 || e.info().NativeError == 321;
}

MarcaFilas LeeMarca(const QString& clave, Lectura como)
{
    ado::Recordset rs = gDB().gCnn.Execute(SentenciaMarca(clave, como), nullptr, -1);
    // The columns the print reads (the program's own but the identity), in
    // the order the table has them. A column of the shop's own is not
    // printed, and one computed as it is read (a view's clock) would make
    // every read another: the rows of one build would never be told its own.
    static const QStringList leidas = [] {
        QStringList l{QStringLiteral("TC"), QStringLiteral("USUARIO"), QStringLiteral("TIPO"), QStringLiteral("SECCION"),
                      QStringLiteral("IDCOMPROBANTE"), QStringLiteral("IDCOMPLEMENTO")};
        for (int i = 1; i <= 17; ++i)
            l << QStringLiteral("COLUMNA%1").arg(i);
        l << QStringLiteral("ENCABEZADO") << QStringLiteral("PIEDEPAGINA") << QStringLiteral("FORMADEPAGO")
          << QStringLiteral("IMPORTEENLETRAS") << QStringLiteral("CANTIDAD_ORIGEN") << QStringLiteral("IDARTICULO");
        return l;
    }();
    QVector<int> columnas;
    for (int i = 0; i < rs.fields().Count(); ++i)
        if (leidas.contains(rs.fields().Item(i).Name(), Qt::CaseInsensitive))
            columnas << i;
    // A digest per column (the whole one is made of them): a column that
    // changes by itself as it is read can be told apart (MismasFilas).
    MarcaFilas m;
    const auto porColumna = std::make_unique<Huella[]>(std::size_t(columnas.size()));
    for (; !rs.Eof(); rs.MoveNext()) {
        // The rows are read: a long work lets its events through here too.
        if (++m.filas % 512 == 0)
            ado::StatementPause::beforeOperation();
        for (qsizetype i = 0; i < columnas.size(); ++i)
            porColumna[std::size_t(i)].agrega(rs, columnas.at(i));
    }
    QCryptographicHash todas(QCryptographicHash::Sha1);
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        m.columnas << rs.fields().Item(columnas.at(i)).Name();
        m.huellas << porColumna[std::size_t(i)].resultado();
        todas.addData(m.huellas.constLast());
    }
    rs.Close();
    m.huella = todas.result();
    m.leida = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return m;
}

bool MismasFilas(const MarcaFilas& armado, const MarcaFilas& ahora, const MarcaFilas& otraVez)
{
    if (armado == ahora)
        return true;
    // Read twice with nothing written between and alike: what differs from
    // the build is another program's.
    if (ahora == otraVez || ahora.filas != armado.filas || otraVez.filas != ahora.filas || ahora.columnas != armado.columnas
        || otraVez.columnas != ahora.columnas)
        return false;
    for (qsizetype i = 0; i < ahora.columnas.size(); ++i)
        if (ahora.huellas.at(i) != armado.huellas.at(i) && ahora.huellas.at(i) == otraVez.huellas.at(i))
            return false;
    return true;
}

} // namespace impresion
