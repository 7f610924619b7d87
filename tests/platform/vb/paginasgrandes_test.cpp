// Memory in large pages: blocks mapped apart on a large page's boundary,
// containers whose large arrays live there, and blocks of one size cut from
// large pages that go back to the system when their page is empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/vb/LimitesMemoria.h"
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

// A block that would leave less than the margin under the machine's limits
// is refused, and blocks cut from large pages with it: in a memory group of
// 200 MB that uses 150 (a layout of the test's own, read as the system's).
TEST(PaginasGrandesTest, BlocksAreRefusedWhereTheyWouldLeaveTooLittleUnderTheLimits)
{
    const testsupport::ScratchDir raiz;
    raiz.write(QStringLiteral("proc/self/cgroup"), "0::/app\n");
    raiz.write(QStringLiteral("proc/self/mountinfo"), "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
    raiz.write(QStringLiteral("sys/fs/cgroup/app/memory.max"), QByteArray::number(200 << 20));
    raiz.write(QStringLiteral("sys/fs/cgroup/app/memory.current"), QByteArray::number(150 << 20));
    vb::limites::pruebas::usaRaizDelSistema(raiz.path().toStdString());
    EXPECT_THROW(reserva(4 * kPagina), std::bad_alloc);
    Bloques b(122880);
    EXPECT_THROW(b.toma(), std::bad_alloc);
    EXPECT_EQ(b.bytes(), 0u);
    raiz.write(QStringLiteral("sys/fs/cgroup/app/memory.max"), "max\n");
    vb::limites::pruebas::usaRaizDelSistema(raiz.path().toStdString());
    void* p = reserva(4 * kPagina);
    libera(p, 4 * kPagina);
    vb::limites::pruebas::usaRaizDelSistema(std::string());
}
