// Memory in large pages: blocks mapped apart on a large page's boundary,
// containers whose large arrays live there, and blocks of one size cut from
// large pages that go back to the system when their page is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "platform/vb/PaginasGrandes.h"
#include "support/TestSupport.h"

using namespace vb::paginas;

namespace {
bool alineado(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kPagina == 0; }
} // namespace

TEST(PaginasGrandesTest, BlocksStartOnALargePageAndHoldWhatIsWritten)
{
    for (const std::size_t bytes : {std::size_t(1), kPagina - 1, kPagina, kPagina + 1, 5 * kPagina + 123}) {
        char* p = static_cast<char*>(reserva(bytes));
        EXPECT_TRUE(alineado(p)) << bytes;
        std::memset(p, 0x5A, bytes);
        EXPECT_EQ(p[0], 0x5A);
        EXPECT_EQ(p[bytes - 1], 0x5A);
        libera(p, bytes);
    }
    libera(nullptr, 10);   // nothing to hand back
}

TEST(PaginasGrandesTest, ContainersKeepTheirValuesAcrossLargeArrays)
{
    // Grown one value at a time past a large page, then copied and cut back.
    std::vector<std::uint64_t, Asignador<std::uint64_t>> v;
    const std::size_t n = 3 * kPagina / sizeof(std::uint64_t) + 7;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(i * 3);
    EXPECT_TRUE(alineado(v.data()));
    std::vector<std::uint64_t, Asignador<std::uint64_t>> copia = v;
    v.resize(10);
    v.shrink_to_fit();
    std::size_t distintos = 0;
    for (std::size_t i = 0; i < n; ++i)
        distintos += copia[i] != i * 3;
    EXPECT_EQ(distintos, 0u);
    EXPECT_EQ(v.back(), 27u);
}

TEST(PaginasGrandesTest, BlocksOfOneSizeShareLargePagesAndLeaveWithTheirLast)
{
    // The size of a result list's chunk: 17 on a page.
    const std::size_t tamano = 122880;
    const std::size_t porPagina = kPagina / tamano;
    Bloques b(tamano);
    EXPECT_EQ(b.bytes(), 0u);
    std::vector<char*> tomados;
    for (std::size_t i = 0; i < 2 * porPagina + 3; ++i) {
        tomados.push_back(static_cast<char*>(b.toma()));
        std::memset(tomados.back(), int(i), tamano);
    }
    EXPECT_EQ(b.bytes(), 3 * kPagina);
    // Every block apart from the others, each holding what was written.
    std::vector<char*> orden = tomados;
    std::sort(orden.begin(), orden.end());
    for (std::size_t i = 1; i < orden.size(); ++i)
        EXPECT_GE(orden[i] - orden[i - 1], std::ptrdiff_t(tamano));
    for (std::size_t i = 0; i < tomados.size(); ++i)
        ASSERT_EQ(tomados[i][tamano - 1], char(i)) << i;

    // The first page emptied goes back; a block freed on another is taken again.
    for (std::size_t i = 0; i < porPagina; ++i)
        b.devuelve(tomados[i]);
    EXPECT_EQ(b.bytes(), 2 * kPagina);
    char* hueco = tomados[porPagina + 4];
    b.devuelve(hueco);
    EXPECT_EQ(b.toma(), hueco);
    b.devuelve(nullptr);

    for (std::size_t i = porPagina; i < tomados.size(); ++i)
        b.devuelve(tomados[i]);
    EXPECT_EQ(b.bytes(), 0u);

    // A block as large as a page takes one page; a larger one none.
    Bloques entera(kPagina);
    void* p = entera.toma();
    void* q = entera.toma();
    EXPECT_TRUE(alineado(p));
    EXPECT_TRUE(alineado(q));
    EXPECT_EQ(entera.bytes(), 2 * kPagina);
    entera.devuelve(p);
    entera.devuelve(q);
    EXPECT_THROW(Bloques(kPagina + 1), std::bad_alloc);
}

// The margin against the limits of the memory groups the process runs in,
// on folders laid out as the system's (the unified hierarchy's memory.max,
// memory.current and memory.stat; the older one's memory.limit_in_bytes,
// memory.usage_in_bytes and total_inactive_file), handed to the reading in
// place of the process's own group: a large block is refused while less than
// the margin (an eighth of the limit, 64 MB at least) would stay free under
// the group or any group above it, counting what the group uses less the
// file pages it can drop; a group without a limit refuses nothing; and a
// limit lowered while the program runs is read at the next large block.
TEST(PaginasGrandesTest, LargeBlocksKeepTheMarginOfEveryMemoryGroupAbove)
{
    constexpr std::size_t MB = std::size_t(1) << 20;
    struct Nivel {
        const char* limite;   // "max", a number of MB, or "" for no limit file
        std::size_t usadoMb;
        std::size_t inactivasMb;
    };
    struct Caso {
        const char* nombre;
        bool antiguo;               // the older groups' files
        std::vector<Nivel> niveles;   // from the process's group up
        std::size_t bloqueMb;
        bool rehusado;
        std::size_t libreMb;        // memoriaLibre()
    };
    const std::vector<Caso> casos = {
        {"room to spare", false, {{"1024", 100, 0}}, 8, false, 924},
        {"less than the margin would stay", false, {{"200", 140, 0}}, 4, true, 60},
        {"the file pages it can drop are room", false, {{"200", 140, 40}}, 8, false, 100},
        {"but not beyond the margin", false, {{"200", 140, 40}}, 40, true, 100},
        {"a group above without room", false, {{"max", 10, 0}, {"200", 180, 0}}, 4, true, 20},
        {"a large limit keeps an eighth", false, {{"2048", 1800, 0}}, 4, true, 248},
        {"no limit anywhere", false, {{"max", 5000, 0}, {"", 0, 0}}, 64, false, SIZE_MAX / MB},
        {"older groups: too little room", true, {{"256", 220, 0}}, 4, true, 36},
        {"older groups: no limit", true, {{"9223372036854771712", 220, 0}}, 64, false, SIZE_MAX / MB},
    };
    const testsupport::ScratchDir raiz;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The group is the deepest folder; each level up is its parent.
        QString carpeta = raiz.file(QString::fromLatin1(c.nombre).replace(QLatin1Char(' '), QLatin1Char('_')));
        for (std::size_t i = 1; i < c.niveles.size(); ++i)
            carpeta += QStringLiteral("/g%1").arg(i);
        QString nivel = carpeta;
        for (const Nivel& n : c.niveles) {
            if (*n.limite) {
                const QByteArray limite = std::strcmp(n.limite, "max") == 0 || std::strlen(n.limite) > 6
                                              ? QByteArray(n.limite)
                                              : QByteArray::number(qulonglong(std::atoll(n.limite)) * MB);
                raiz.write(QDir(raiz.path()).relativeFilePath(nivel + (c.antiguo ? "/memory.limit_in_bytes" : "/memory.max")),
                           limite + "\n");
                raiz.write(QDir(raiz.path()).relativeFilePath(nivel + (c.antiguo ? "/memory.usage_in_bytes" : "/memory.current")),
                           QByteArray::number(qulonglong(n.usadoMb * MB)) + "\n");
                raiz.write(QDir(raiz.path()).relativeFilePath(nivel + "/memory.stat"),
                           QByteArray("anon 1234\nfile 5678\n") + (c.antiguo ? "total_inactive_file " : "inactive_file ")
                               + QByteArray::number(qulonglong(n.inactivasMb * MB)) + "\nactive_file 99\n");
            }
            nivel = QFileInfo(nivel).path();
        }
        usaGrupoDeMemoria(carpeta.toStdString());
        bool rehusado = false;
        try {
            exigeMargen(c.bloqueMb * MB);
        } catch (const std::bad_alloc&) {
            rehusado = true;
        }
        EXPECT_EQ(rehusado, c.rehusado);
        EXPECT_EQ(memoriaLibre() / MB, c.libreMb);
    }

    // A limit lowered between two blocks: the next block of 4 MB reads it.
    const QString grupo = raiz.file(QStringLiteral("baja"));
    raiz.write(QStringLiteral("baja/memory.max"), QByteArray::number(qulonglong(1024 * MB)));
    raiz.write(QStringLiteral("baja/memory.current"), QByteArray::number(qulonglong(100 * MB)));
    usaGrupoDeMemoria(grupo.toStdString());
    EXPECT_NO_THROW(exigeMargen(4 * MB));
    raiz.write(QStringLiteral("baja/memory.max"), QByteArray::number(qulonglong(160 * MB)));
    EXPECT_THROW(exigeMargen(4 * MB), std::bad_alloc);
    usaGrupoDeMemoria(std::string());
}
