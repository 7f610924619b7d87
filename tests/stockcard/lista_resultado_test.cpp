// The rows of a result list kept packed: what goes in comes out, also while
// the last row is still being filled and after sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/ado/AdoErrors.h"
#include "stockcard/ListaResultado.h"
#include "support/GrupoFingido.h"

TEST(ListaResultadoTest, PackedRowsGiveBackTextsKeysBoldAndColours)
{
    ListaResultado l;
    l.AgregaColumna(QStringLiteral("A"), 5);
    l.AgregaColumna(QStringLiteral("B"), 5);
    l.AgregaColumna(QStringLiteral("C"), 5);
    const struct {
        const char* clave;
        const char* a;
        const char* c;
    } filas[] = {{"k1", "beta", "x"}, {"", "", ""}, {"k3", "Alfa", "zz"}, {"k4", "gamma", ""}};
    for (const auto& f : filas) {
        ListaResultado::Fila& fila = l.AgregaFila(QString::fromUtf8(f.clave), QString::fromUtf8(f.a));
        ListaResultado::SubItem(fila, 2, QString::fromUtf8(f.c));
        if (QByteArray(f.clave) == "k3") {
            ListaResultado::Negrita(fila, 2);
            ListaResultado::Color(fila, 1, 0x0000FF);
        }
        // The row being filled is already readable.
        EXPECT_EQ(l.Texto(l.CantidadFilas() - 1, 2), QString::fromUtf8(f.c));
    }
    ASSERT_EQ(l.CantidadFilas(), 4);
    l.Vuelca();
    EXPECT_EQ(l.rowCount(), 4);
    EXPECT_EQ(l.Texto(0, 0), "beta");
    EXPECT_EQ(l.Texto(0, 1), "");
    EXPECT_EQ(l.Texto(2, 2), "zz");
    EXPECT_EQ(l.Texto(2, 7), "");   // beyond the row's texts
    EXPECT_TRUE(l.EsNegrita(2, 2));
    EXPECT_FALSE(l.EsNegrita(0, 2));
    EXPECT_EQ(l.ColorTexto(2, 1), 0x0000FF);
    EXPECT_EQ(l.ColorTexto(2, 2), -1);
    EXPECT_EQ(l.ColorTexto(0, 1), -1);
    const ListaResultado::Fila f = l.fila(2);
    EXPECT_EQ(f.clave, "k3");
    EXPECT_EQ(f.textos, (QStringList{"Alfa", "", "zz"}));
    EXPECT_EQ(l.index(3, 0).data(ListaResultado::RolClave).toString(), "k4");

    // Sorted by the first column without regard to case; rows added later
    // join in order.
    l.sort(0, Qt::AscendingOrder);
    ListaResultado::Fila& nueva = l.AgregaFila(QStringLiteral("k5"), QStringLiteral("ALFA 2"));
    ListaResultado::SubItem(nueva, 2, QStringLiteral("n"));
    l.Vuelca();
    QStringList orden;
    for (int r = 0; r < l.CantidadFilas(); ++r)
        orden << l.Texto(r, 0) + QLatin1Char('/') + l.index(r, 0).data(ListaResultado::RolClave).toString();
    EXPECT_EQ(orden, (QStringList{"/", "Alfa/k3", "ALFA 2/k5", "beta/k1", "gamma/k4"}));
    EXPECT_EQ(l.Texto(2, 2), "n");
    EXPECT_TRUE(l.EsNegrita(1, 2));
    EXPECT_GT(l.BytesFilas(), 0);
    l.LimpiaFilas();
    EXPECT_EQ(l.CantidadFilas(), 0);
    EXPECT_EQ(l.rowCount(), 0);
}

// Rows assembled cell by cell go in whole, in any order of their cells;
// thousands of them fill several chunks, a row longer than a chunk is kept
// aside, and a cleared list is filled again with the same texts.
TEST(ListaResultadoTest, AssembledRowsAcrossChunksAndLongRows)
{
    ListaResultado l;
    for (int c = 0; c < 4; ++c)
        l.AgregaColumna(QStringLiteral("C%1").arg(c), 5);
    auto texto = [](int r, int c) {
        return c == 1 && r % 7 == 0 ? QString() : QStringLiteral("fila %1 col %2 %3").arg(r).arg(c).arg(QString(r % 40, QChar(0xF1)));
    };
    const QString larga(70000, QLatin1Char('x'));
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        ListaResultado::FilaArmada f;
        for (int r = 0; r < 20000; ++r) {
            f.Empieza();
            f.Clave(r + 1, u"A");
            // Put out of order; cell 1 put twice keeps the last text.
            f.Pone(3, texto(r, 3));
            f.Pone(1, QStringLiteral("provisorio"));
            f.Pone(0, texto(r, 0));
            f.Pone(1, {texto(r, 1), QStringView()});
            if (r % 1000 == 0) {
                f.Negrita(3);
                f.Color(0, 0x0000FF);
            }
            if (r == 12345)
                f.Pone(2, larga);
            l.AgregaFila(f);
        }
        l.Vuelca();
        ASSERT_EQ(l.rowCount(), 20000);
        int distintas = 0;
        for (int r = 0; r < 20000; ++r) {
            for (int c : {0, 1, 3})
                distintas += l.Texto(r, c) != texto(r, c);
            distintas += l.Texto(r, 2) != (r == 12345 ? larga : QString());
            distintas += l.index(r, 0).data(ListaResultado::RolClave).toString() != QStringLiteral("%1A").arg(r + 1);
            distintas += l.EsNegrita(r, 3) != (r % 1000 == 0);
            distintas += l.ColorTexto(r, 0) != (r % 1000 == 0 ? 0x0000FF : -1);
        }
        EXPECT_EQ(distintas, 0);
        EXPECT_EQ(l.fila(12345).textos.value(2), larga);
        // The rows whose texts can be the widest: the long one, then the
        // longest of the others; a bold cell among them.
        const QVector<int> largas = l.FilasMasLargas(2, 3);
        ASSERT_FALSE(largas.isEmpty());
        EXPECT_EQ(largas.first(), 12345);
        const QVector<int> conNegrita = l.FilasMasLargas(3, 2);
        EXPECT_EQ(conNegrita.size(), 3);
        EXPECT_TRUE(l.EsNegrita(conNegrita.last(), 3));
        if (vuelta == 1) {
            l.sort(0, Qt::DescendingOrder);
            EXPECT_EQ(l.Texto(0, 0), texto(9999, 0));
            EXPECT_EQ(l.Texto(0, 3), texto(9999, 3));
        }
        l.LimpiaFilas();
        EXPECT_EQ(l.CantidadFilas(), 0);
    }
}

// A list keeps the room of its fills: a much smaller fill lets most of it go,
// a large one takes it again (the first chunks from the heap, the others
// from large pages), with room for its rows made ahead; every fill reads
// back as it went in.
TEST(ListaResultadoTest, RoomGoesAndComesBackWithTheFills)
{
    ListaResultado l;
    for (int c = 0; c < 3; ++c)
        l.AgregaColumna(QStringLiteral("C%1").arg(c), 5);
    auto texto = [](int vuelta, int r, int c) {
        return QStringLiteral("v%1 fila %2 col %3 %4").arg(vuelta).arg(r).arg(c).arg(QString(r % 50, QChar(0x20AC)));
    };
    int vuelta = 0;
    for (const int filas : {30000, 200, 30000, 5, 30000}) {
        ++vuelta;
        if (vuelta == 3)
            l.ReservaFilas(filas);
        ListaResultado::FilaArmada f;
        for (int r = 0; r < filas; ++r) {
            f.Empieza();
            f.Clave(r, u"K");
            for (int c = 0; c < 3; ++c)
                f.Pone(c, texto(vuelta, r, c));
            l.AgregaFila(f);
        }
        l.Vuelca();
        ASSERT_EQ(l.rowCount(), filas);
        int distintas = 0;
        for (int r = 0; r < filas; ++r)
            for (int c = 0; c < 3; ++c)
                distintas += l.Texto(r, c) != texto(vuelta, r, c);
        EXPECT_EQ(distintas, 0) << "fill " << vuelta;
        if (vuelta == 5) {   // a sort stays for the fills after it
            l.sort(1, Qt::DescendingOrder);
            EXPECT_EQ(l.Texto(0, 1), texto(vuelta, 9999, 1));
        }
        l.LimpiaFilas();
    }
}

// A sort takes in every row shown, the last one filled included, in both
// orders: here the last row filled belongs at the top of the ascending order
// and in the middle of the descending one.
TEST(ListaResultadoTest, SortingTakesInTheLastRowFilled)
{
    ListaResultado l;
    l.AgregaColumna(QStringLiteral("Fecha"), 5);
    l.AgregaColumna(QStringLiteral("Cpte."), 5);
    const char* tipos[] = {"TR", "RM", "FC", "TR", "FP"};
    for (int i = 0; i < 5; ++i) {
        ListaResultado::Fila& f = l.AgregaFila(QString::number(i + 1) + QStringLiteral("A"), QString::number(i));
        ListaResultado::SubItem(f, 1, QString::fromLatin1(tipos[i]));
    }
    l.Vuelca();
    auto columna = [&] {
        QStringList t;
        for (int r = 0; r < l.rowCount(); ++r)
            t << l.index(r, 1).data().toString();
        return t;
    };
    l.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(columna(), (QStringList{"TR", "TR", "RM", "FP", "FC"}));
    l.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(columna(), (QStringList{"FC", "FP", "RM", "TR", "TR"}));
    // Every row keeps its own texts and key through the sorts.
    EXPECT_EQ(l.index(1, 0).data().toString(), "4");
    EXPECT_EQ(l.index(1, 0).data(ListaResultado::RolClave).toString(), "5A");
}

namespace {

// What fitting a column reads: every row shown, its n longest texts (of
// equal lengths the first row) and the first row of its longest bold text.
QVector<int> masLargasLeyendoTodo(const ListaResultado& l, int c, int n)
{
    QVector<std::pair<int, int>> largas;   // (length, row)
    int negrita = -1, largoNegrita = 0;
    for (int r = 0; r < l.rowCount(); ++r) {
        const int largo = int(l.Texto(r, c).size());
        if (largo == 0)
            continue;
        if (l.EsNegrita(r, c) && largo > largoNegrita) {
            largoNegrita = largo;
            negrita = r;
        }
        largas.append({largo, r});
    }
    std::stable_sort(largas.begin(), largas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<int> filas;
    for (int i = 0; i < n && i < largas.size(); ++i)
        filas.append(largas.at(i).second);
    if (negrita >= 0 && n > 0 && !filas.contains(negrita))
        filas.append(negrita);
    return filas;
}

} // namespace

// The rows a column is fitted to are those of its longest texts, whether the
// list answers from what it kept while packing the rows or reads them all:
// texts of many equal lengths, bold cells, a row kept aside, the row still
// being filled, rows not yet shown, a hidden column, a sorted list, a list
// cleared and filled again.
TEST(ListaResultadoTest, LongestTextsOfAColumnAreThoseOfEveryRow)
{
    for (const bool oculta : {false, true}) {
        ListaResultado l;
        for (int c = 0; c < 5; ++c)
            l.AgregaColumna(QStringLiteral("C%1").arg(c), 5, Qt::AlignLeft,
                            c == 4 ? ListaResultado::Dato::Importe : ListaResultado::Dato::Texto);
        l.setOcultaImportes(oculta);
        std::mt19937 azar(7);
        auto largo = [&](int c) { return int(azar() % (c == 2 ? 4 : 30)); };   // column 2: few lengths, many ties
        auto llena = [&](int desde, int hasta) {
            ListaResultado::FilaArmada f;
            for (int r = desde; r < hasta; ++r) {
                if (r % 5 == 0) {
                    // A row built as a Fila; the last one stays open.
                    ListaResultado::Fila& fila =
                        l.AgregaFila(QStringLiteral("F%1").arg(r), QString(largo(0), QLatin1Char('a')));
                    for (int c = 1; c < 5; ++c)
                        ListaResultado::SubItem(fila, c, QString(largo(c), QLatin1Char('b')));
                    if (azar() % 3 == 0)
                        ListaResultado::Negrita(fila, 1);
                    continue;
                }
                f.Empieza();
                f.Clave(r, u"A");
                for (int c = 0; c < 5; ++c)
                    f.Pone(c, QString(r == 4321 && c == 3 ? 70000 : largo(c), QLatin1Char('c')));
                if (azar() % 4 == 0)
                    f.Negrita(int(azar() % 5));
                l.AgregaFila(f);
            }
        };
        // Compared as vectors: Qt's own comparison of two empty lists hands
        // memcmp a null pointer, which the undefined-behaviour checker stops on.
        auto filas = [](const QList<int>& f) { return std::vector<int>(f.begin(), f.end()); };
        auto comprueba = [&](const char* cuando) {
            for (int c = -1; c <= 5; ++c)
                for (int n : {0, 1, 3, 8, 9, 40})
                    EXPECT_EQ(filas(l.FilasMasLargas(c, n)), filas(masLargasLeyendoTodo(l, c, n)))
                        << cuando << (oculta ? ", amounts hidden" : "") << ": column " << c << ", n " << n;
        };
        llena(0, 6000);
        // The last row, still open, has the longest texts of two columns
        // and the longest bold one of a third.
        ListaResultado::Fila& abierta = l.AgregaFila(QStringLiteral("ultima"), QString(31, QLatin1Char('z')));
        ListaResultado::SubItem(abierta, 2, QString(5, QLatin1Char('z')));
        ListaResultado::SubItem(abierta, 3, QString(29, QLatin1Char('z')));
        ListaResultado::Negrita(abierta, 3);
        l.Vuelca();
        comprueba("shown, the last row open");
        llena(6001, 6100);
        comprueba("rows not yet shown");
        l.Vuelca();
        l.setOcultaImportes(!oculta);
        comprueba("amounts hidden or shown after the fill");
        l.setOcultaImportes(oculta);
        l.LimpiaFilas();
        llena(0, 1001);
        l.Vuelca();
        comprueba("filled again");
        l.sort(2, Qt::DescendingOrder);
        llena(1001, 1300);
        l.Vuelca();
        comprueba("sorted");
    }
}

// Sorting by a column of numbers or dates puts the rows in the order of
// their values in place, cycle after cycle of places: every row keeps its
// own texts and key, a cell without a value comes first (ascending) or
// last, and rows of equal values keep their order.
TEST(ListaResultadoTest, SortingByValuesKeepsEveryRowWhole)
{
    for (const Qt::SortOrder orden : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        ListaResultado l;
        l.AgregaColumna(QStringLiteral("Texto"), 5);
        l.AgregaColumna(QStringLiteral("Cantidad"), 5, Qt::AlignLeft, ListaResultado::Dato::Cantidad);
        std::mt19937 azar(11);
        struct Esperada {
            bool hay;
            int valor;
            int fila;
        };
        std::vector<Esperada> esperadas;
        const int n = 5000;
        for (int r = 0; r < n; ++r) {
            const int valor = int(azar() % 300) - 100;
            const bool hay = azar() % 10 != 0;
            ListaResultado::Fila& f = l.AgregaFila(QStringLiteral("K%1").arg(r), QStringLiteral("fila %1").arg(r));
            ListaResultado::SubItem(f, 1, hay ? QString::number(valor) : QString());
            esperadas.push_back({hay, hay ? valor : 0, r});
        }
        l.Vuelca();
        const bool asc = orden == Qt::AscendingOrder;
        std::stable_sort(esperadas.begin(), esperadas.end(), [asc](const Esperada& a, const Esperada& b) {
            if (a.hay != b.hay)
                return asc ? !a.hay : a.hay;
            return asc ? a.valor < b.valor : a.valor > b.valor;
        });
        vb::VbError rechazo;
        ASSERT_TRUE(l.sort(1, orden, &rechazo));
        int distintas = 0;
        for (int r = 0; r < l.rowCount(); ++r) {
            const int fila = esperadas[size_t(r)].fila;
            distintas += l.index(r, 0).data(ListaResultado::RolClave).toString() != QStringLiteral("K%1").arg(fila);
            distintas += l.Texto(r, 0) != QStringLiteral("fila %1").arg(fila);
        }
        EXPECT_EQ(l.rowCount(), n);
        EXPECT_EQ(distintas, 0) << (asc ? "ascending" : "descending");
    }
}

namespace {

bool esFaltaDeMemoria(const vb::VbError& e)
{
    return e.number() == ado::outOfMemory().Number && e.description() == ado::outOfMemory().Description;
}

} // namespace

// Memory the machine's limits refuse to the list's rows (a chunk of their
// texts, the array of rows made ahead) fails the row as a statement's
// failure is told, and the list stays as it was: every row before it whole,
// the refused row not in it; with room again, rows go in.
TEST(ListaResultadoTest, MemoryRefusedToARowFailsItAndLeavesTheListAsItWas)
{
    testsupport::GrupoFingido grupo;
    ListaResultado l;
    l.AgregaColumna(QStringLiteral("Texto"), 5);
    l.AgregaColumna(QStringLiteral("Cantidad"), 5, Qt::AlignLeft, ListaResultado::Dato::Cantidad);
    const auto texto = [](int r) { return QStringLiteral("fila %1 ").arg(r) + QString(200, QLatin1Char('x')); };
    ListaResultado::FilaArmada f;
    const auto agrega = [&](int r) {
        f.Empieza();
        f.Clave(r, u"K");
        f.Pone(0, texto(r));
        f.Pone(1, QString::number(r % 97));
        l.AgregaFila(f);
    };
    for (int r = 0; r < 3000; ++r)
        agrega(r);
    l.Vuelca();

    grupo.sinHolgura();   // no room left under the limit
    std::optional<vb::VbError> rechazo;
    int r = 3000;
    for (; r < 40000 && !rechazo; ++r) {
        try {
            agrega(r);
        } catch (const vb::VbError& e) {
            rechazo = e;
        }
    }
    ASSERT_TRUE(rechazo) << "no row refused";
    EXPECT_TRUE(esFaltaDeMemoria(*rechazo)) << rechazo->description().toStdString();
    const int filas = l.CantidadFilas();
    EXPECT_EQ(filas, r - 1);
    EXPECT_THROW(agrega(r), vb::VbError);
    EXPECT_THROW(l.ReservaFilas(10000000), vb::VbError);
    EXPECT_EQ(l.CantidadFilas(), filas);
    l.Vuelca();
    ASSERT_EQ(l.rowCount(), filas);
    int distintas = 0;
    for (int i = 0; i < filas; ++i)
        distintas += l.Texto(i, 0) != texto(i) || l.Texto(i, 1) != QString::number(i % 97)
                     || l.index(i, 0).data(ListaResultado::RolClave).toString() != QStringLiteral("%1K").arg(i);
    EXPECT_EQ(distintas, 0);

    grupo.conHolgura();
    agrega(filas);
    l.Vuelca();
    EXPECT_EQ(l.rowCount(), filas + 1);
    EXPECT_EQ(l.Texto(filas, 0), texto(filas));
}

// Memory refused to the order of a long list (a place per row, past a large
// page) leaves its rows in the order they had: a sort the views asked for
// keeps its failure for the card to tell, and a sorted list's new rows wait
// unseen until their order can be made.
TEST(ListaResultadoTest, MemoryRefusedToTheOrderLeavesTheRowsAsTheyWere)
{
    testsupport::GrupoFingido grupo;
    ListaResultado l;
    l.AgregaColumna(QStringLiteral("Texto"), 5);
    l.AgregaColumna(QStringLiteral("Cantidad"), 5, Qt::AlignLeft, ListaResultado::Dato::Cantidad);
    const int n = 140000;   // 16 bytes a row: past a large page
    ListaResultado::FilaArmada f;
    const auto agrega = [&](int r) {
        f.Empieza();
        f.Clave(r, u"K");
        f.Pone(0, QString::number(r));
        f.Pone(1, QString::number((r * 7919) % 1000));
        l.AgregaFila(f);
    };
    for (int r = 0; r < n; ++r)
        agrega(r);
    l.Vuelca();
    const auto claves = [&] {
        QStringList c;
        for (int r = 0; r < l.rowCount(); r += 997)
            c << l.index(r, 0).data(ListaResultado::RolClave).toString();
        return c;
    };
    const QStringList antes = claves();

    grupo.sinHolgura();
    vb::VbError rechazo;
    EXPECT_FALSE(l.sort(1, Qt::AscendingOrder, &rechazo));
    EXPECT_TRUE(esFaltaDeMemoria(rechazo)) << rechazo.description().toStdString();
    EXPECT_FALSE(l.Ordenada());
    EXPECT_EQ(claves(), antes);
    l.sort(1, Qt::DescendingOrder);   // as the views ask
    const std::optional<vb::VbError> guardado = l.TomaRechazoDeOrden();
    ASSERT_TRUE(guardado);
    EXPECT_TRUE(esFaltaDeMemoria(*guardado));
    EXPECT_FALSE(l.TomaRechazoDeOrden());
    EXPECT_EQ(claves(), antes);

    grupo.conHolgura();
    ASSERT_TRUE(l.sort(1, Qt::AscendingOrder, &rechazo));
    EXPECT_EQ(l.Texto(0, 1), "0");
    EXPECT_EQ(l.Texto(n - 1, 1), "999");
    const QStringList ordenadas = claves();
    agrega(n);   // its value, 0, goes among the first
    grupo.sinHolgura();
    EXPECT_THROW(l.Vuelca(), vb::VbError);
    EXPECT_EQ(l.rowCount(), n);
    EXPECT_EQ(claves(), ordenadas);
    grupo.conHolgura();
    l.Vuelca();
    EXPECT_EQ(l.rowCount(), n + 1);
    EXPECT_EQ(l.Texto(0, 1), "0");
    EXPECT_EQ(l.Texto(n, 1), "999");
}
