// The memory the machine lets the program use, read as the kernel applies
// it: the limits of the memory groups (cgroups) the process runs in, on
// folders laid out as the kernel's below a folder of the test's own
// (proc/self/cgroup, proc/self/mountinfo and the groups' files), and in a
// real memory group where the machine lets the test make one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/vb/LimitesMemoria.h"
#include "support/GrupoDeMemoria.h"
#include "support/TestSupport.h"

using namespace vb::limites;

namespace {

constexpr std::size_t MB = std::size_t(1) << 20;

// The mounts of a machine with the unified hierarchy, of one with the older
// groups (the memory controller's hierarchy among others), and of a
// container that sees its group as the root of the unified one.
const char kMontajesUnificados[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "24 22 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const char kMontajesAntiguos[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "32 23 0:29 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,nosuid,nodev,noexec,relatime shared:13 - cgroup cgroup rw,memory\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:14 - cgroup2 cgroup2 rw\n";
const char kMontajesDeContenedor[] =
    "612 540 0:26 /docker/abc /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n";
const char kMontajeConBlanco[] =
    "30 23 0:26 / /sys/fs/cgroup\\040x rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n";

// A machine's files below a folder of the test's own, read in place of the
// system's while it lives.
class Sistema {
public:
    Sistema() { pruebas::usaRaizDelSistema(raiz_.path().toStdString()); }
    ~Sistema() { pruebas::usaRaizDelSistema(std::string()); }

    void escribe(const QString& archivo, const QByteArray& texto) const { raiz_.write(archivo, texto); }
    void carpeta(const QString& carpeta) const { QDir(raiz_.path()).mkpath(carpeta); }
    const testsupport::ScratchDir& raiz() const { return raiz_; }

    // A group's files in `carpeta`: its limit ("max", a number of MB, or a
    // number of bytes written as it stands), what it uses and its file pages.
    void grupo(const QString& carpeta, bool antiguo, const char* limite, std::size_t usadoMb, std::size_t activasMb = 0,
               std::size_t inactivasMb = 0) const
    {
        const QByteArray texto = QByteArray(limite) == "max" || qstrlen(limite) > 6
                                     ? QByteArray(limite)
                                     : QByteArray::number(qulonglong(QByteArray(limite).toULongLong() * MB));
        const auto bytes = [](std::size_t mb) { return QByteArray::number(qulonglong(mb * MB)); };
        escribe(carpeta + (antiguo ? "/memory.limit_in_bytes" : "/memory.max"), texto + "\n");
        escribe(carpeta + (antiguo ? "/memory.usage_in_bytes" : "/memory.current"), bytes(usadoMb) + "\n");
        // The older groups' figures of the group alone come first (here
        // other than its own and its groups' below, which are the ones that
        // count), then those with "total_".
        escribe(carpeta + "/memory.stat",
                antiguo ? "cache 1\nrss 2\ninactive_file 3\nactive_file 4\nhierarchical_memory_limit 5\n"
                          "total_cache 6\ntotal_rss 7\ntotal_inactive_file " + bytes(inactivasMb)
                              + "\ntotal_active_file " + bytes(activasMb) + "\ntotal_unevictable 0\n"
                        : "anon 1234\nfile 5678\nkernel 91\nshmem 0\ninactive_anon 1\nactive_anon 2\ninactive_file "
                              + bytes(inactivasMb) + "\nactive_file " + bytes(activasMb) + "\nunevictable 0\n");
    }

private:
    testsupport::ScratchDir raiz_;
};

// Whether a block of `mb` is refused now.
bool rehusa(std::size_t mb)
{
    try {
        exigeMargen(mb * MB);
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

std::size_t libreMb()
{
    const std::size_t libre = memoriaLibre();
    return libre == SIZE_MAX ? SIZE_MAX : libre / MB;
}

} // namespace

// The group the system names for the process, its hierarchy's mount, and
// each group above it up to the hierarchy's root: a large block is refused
// while less than the margin (an eighth of the limit, 64 MB at least) would
// stay free under any of them, counting as used what the group holds less
// its file pages, active and inactive (the kernel takes them back before it
// ends anything). A folder without a group's files is passed over on the way
// up, and the tightest limit of all holds.
TEST(LimitesMemoriaTest, TheLimitsOfTheProcesssGroupAndEveryGroupAboveItHold)
{
    struct Grupo {
        const char* carpeta;   // below the test's root; its files, unless limite is null
        const char* limite;
        std::size_t usadoMb;
        std::size_t activasMb;
        std::size_t inactivasMb;
    };
    struct Caso {
        const char* nombre;
        const char* grupos;     // proc/self/cgroup
        const char* montajes;   // proc/self/mountinfo
        bool antiguo;
        std::vector<Grupo> carpetas;
        std::size_t bloqueMb;
        bool rehusado;
        std::size_t libreMb;   // memoriaLibre(), in MB
    };
    const std::size_t sinLimite = SIZE_MAX;
    // A container's root, an overlay of many layers: a line of mountinfo of
    // some 10 KB before the groups' own.
    std::string capas;
    for (int i = 0; i < 200; ++i)
        capas += ":/var/lib/docker/overlay2/l/CAPA" + std::to_string(i) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string montajesConCapas = "500 450 0:50 / / rw,relatime - overlay overlay rw,lowerdir=" + capas.substr(1)
                                         + ",upperdir=/u,workdir=/w\n" + kMontajesUnificados;
    const std::vector<Caso> casos = {
        {"room to spare", "0::/app\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/app", "1024", 100, 0, 0}}, 8, false, 924},
        {"less than the margin would stay", "0::/app\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/app", "200", 140, 0, 0}}, 4, true, 60},
        {"file pages, active and inactive, are room", "0::/app\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/app", "200", 170, 50, 20}}, 8, false, 100},
        {"but not beyond the margin", "0::/app\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/app", "200", 170, 50, 20}}, 40, true, 100},
        {"a group full of a file read twice", "0::/app\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/app", "300", 290, 280, 0}}, 32, false, 290},
        {"up past folders without a group's files", "0::/a/b/c\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/a/b/c", nullptr, 0, 0, 0}, {"sys/fs/cgroup/a/b", nullptr, 0, 0, 0},
          {"sys/fs/cgroup/a", "100", 50, 0, 0}}, 4, true, 50},
        {"the tightest of the groups above", "0::/a/b/c\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/a/b/c", "1024", 100, 0, 0}, {"sys/fs/cgroup/a/b", nullptr, 0, 0, 0},
          {"sys/fs/cgroup/a", "300", 250, 0, 0}}, 4, true, 50},
        {"the group's own, tighter than those above", "0::/a/b\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/a/b", "150", 100, 0, 0}, {"sys/fs/cgroup/a", "4096", 200, 0, 0}}, 4, true, 50},
        {"no limit anywhere", "0::/a/b\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup/a/b", "max", 5000, 0, 0}, {"sys/fs/cgroup/a", nullptr, 0, 0, 0}}, 64, false, sinLimite},
        {"the hierarchy's root group", "0::/\n", kMontajesUnificados, false,
         {{"sys/fs/cgroup", nullptr, 0, 0, 0}}, 64, false, sinLimite},
        {"older groups: file pages are room", "12:pids:/x\n4:memory:/x/y\n1:name=systemd:/x\n0::/\n",
         kMontajesAntiguos, true, {{"sys/fs/cgroup/memory/x/y", "256", 240, 60, 20}}, 4, false, 96},
        {"older groups: the tightest above", "4:memory:/x/y\n", kMontajesAntiguos, true,
         {{"sys/fs/cgroup/memory/x/y", "9223372036854771712", 240, 0, 0},
          {"sys/fs/cgroup/memory/x", "200", 160, 10, 10}}, 4, true, 60},
        {"older groups: no limit", "4:memory:/x\n", kMontajesAntiguos, true,
         {{"sys/fs/cgroup/memory/x", "9223372036854771712", 220, 0, 0},
          {"sys/fs/cgroup/memory", "9223372036854771712", 900, 0, 0}}, 64, false, sinLimite},
        {"the older memory hierarchy, not the unified one", "4:memory:/x\n0::/u\n", kMontajesAntiguos, true,
         {{"sys/fs/cgroup/memory/x", "1024", 100, 0, 0}}, 8, false, 924},
        {"a container's group below its mount's root", "0::/docker/abc/app\n", kMontajesDeContenedor, false,
         {{"sys/fs/cgroup/app", "200", 100, 0, 0}, {"sys/fs", "10", 9, 0, 0}}, 4, false, 100},
        {"a blank in the mount point", "0::/g\n", kMontajeConBlanco, false,
         {{"sys/fs/cgroup x/g", "500", 100, 0, 0}}, 4, false, 400},
        {"no memory group", "3:cpu:/\n", kMontajesAntiguos, true, {}, 64, false, sinLimite},
        {"a mount line longer than the reading's buffer", "0::/app\n", montajesConCapas.c_str(), false,
         {{"sys/fs/cgroup/app", "200", 140, 0, 0}}, 4, true, 60},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Sistema s;
        s.escribe(QStringLiteral("proc/self/cgroup"), c.grupos);
        s.escribe(QStringLiteral("proc/self/mountinfo"), c.montajes);
        for (const Grupo& g : c.carpetas) {
            s.carpeta(QString::fromUtf8(g.carpeta));
            if (g.limite)
                s.grupo(QString::fromUtf8(g.carpeta), c.antiguo, g.limite, g.usadoMb, g.activasMb, g.inactivasMb);
        }
        EXPECT_EQ(rehusa(c.bloqueMb), c.rehusado);
        EXPECT_EQ(libreMb(), c.libreMb);
    }
}

// A process whose group's path cannot be placed under a mount of its
// hierarchy: in a cgroup namespace (unshare -C, a sandbox's
// --unshare-cgroup) it sees its group as "/" while the mount is the host's,
// whose own root it reads as "/../.."; where /proc is hidden it reads
// neither file. Its group is then the one whose cgroup.procs holds it,
// looked for below the hierarchy's mount point (from the mounts, or where
// the system mounts it when they cannot be read), and the limits of that
// group and of every group above it hold as for any other. A process
// number that only begins like the process's is another process.
TEST(LimitesMemoriaTest, AGroupItsPathDoesNotPlaceIsTheOneWhoseProcessesHoldTheProcess)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray otros = "1\n" + pid + "7\n2" + pid + "\n";   // numbers that only look alike
    const QByteArray conElProceso = "1\n" + pid + "\n99999999\n";
    const char kEspacioUnificado[] =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 23 0:26 /../.. /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime - cgroup2 cgroup2 rw,nsdelegate\n";
    const char kEspacioAntiguo[] =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "32 23 0:29 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
        "35 32 0:32 /../../.. /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
        "41 32 0:38 /.. /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    struct Carpeta {
        const char* ruta;
        const char* limite;   // null: no group's files
        std::size_t usadoMb;
        bool conElProceso;
    };
    struct Caso {
        const char* nombre;
        const char* grupos;     // proc/self/cgroup; null: /proc hidden
        const char* montajes;   // proc/self/mountinfo; null: /proc hidden
        bool antiguo;
        std::vector<Carpeta> carpetas;
        std::size_t bloqueMb;
        bool rehusado;
        std::size_t libreMb;
    };
    const std::vector<Caso> casos = {
        {"a cgroup namespace of the unified hierarchy", "0::/\n", kEspacioUnificado, false,
         {{"sys/fs/cgroup/otra", "100", 99, false},
          {"sys/fs/cgroup/sandbox/caja", "200", 140, true},
          {"sys/fs/cgroup/sandbox", "4096", 100, false}},
         4, true, 60},
        {"the namespace's group above the process's", "0::/dentro\n", kEspacioUnificado, false,
         {{"sys/fs/cgroup/sandbox/caja/dentro", nullptr, 0, true},
          {"sys/fs/cgroup/sandbox/caja", "300", 100, false}},
         4, false, 200},
        {"a cgroup namespace of the older groups", "12:pids:/\n4:memory:/\n0::/\n", kEspacioAntiguo, true,
         {{"sys/fs/cgroup/memory", "9223372036854771712", 900, false},
          {"sys/fs/cgroup/memory/docker/x/y", "256", 240, true},
          {"sys/fs/cgroup/memory/docker/x", "9223372036854771712", 240, false}},
         4, true, 16},
        {"/proc hidden, the unified hierarchy where the system mounts it", nullptr, nullptr, false,
         {{"sys/fs/cgroup/user.slice/app", "150", 50, true}}, 4, false, 100},
        {"/proc hidden, the older memory hierarchy", nullptr, nullptr, true,
         {{"sys/fs/cgroup/memory", "9223372036854771712", 900, false},
          {"sys/fs/cgroup/memory/app", "150", 120, true}}, 4, true, 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Sistema s;
        if (c.grupos)
            s.escribe(QStringLiteral("proc/self/cgroup"), c.grupos);
        if (c.montajes)
            s.escribe(QStringLiteral("proc/self/mountinfo"), c.montajes);
        // The root of the unified hierarchy names its controllers.
        if (!c.antiguo)
            s.escribe(QStringLiteral("sys/fs/cgroup/cgroup.controllers"), "cpuset cpu io memory pids\n");
        for (const Carpeta& g : c.carpetas) {
            s.carpeta(QString::fromUtf8(g.ruta));
            if (g.limite)
                s.grupo(QString::fromUtf8(g.ruta), c.antiguo, g.limite, g.usadoMb);
            s.escribe(QString::fromUtf8(g.ruta) + QStringLiteral("/cgroup.procs"), g.conElProceso ? conElProceso : otros);
        }
        EXPECT_EQ(rehusa(c.bloqueMb), c.rehusado);
        EXPECT_EQ(libreMb(), c.libreMb);
        EXPECT_FALSE(modoCauteloso());
    }
}

// The group found by its processes is checked again at each reading by
// reading its cgroup.procs: a process moved to another group is looked for
// again and held to the new one. Where no group of a mounted memory
// hierarchy holds the process, no limit is known and memory is taken only
// as it is needed (as under a limit of the address space); with no memory
// hierarchy at all, as always.
TEST(LimitesMemoriaTest, AGroupFoundByItsProcessesIsFollowedAndNoneFoundIsTakenCautiously)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const Sistema s;
    s.escribe(QStringLiteral("proc/self/cgroup"), "0::/\n");
    s.escribe(QStringLiteral("proc/self/mountinfo"),
              "30 23 0:26 /../.. /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime - cgroup2 cgroup2 rw\n");
    s.escribe(QStringLiteral("sys/fs/cgroup/cgroup.controllers"), "memory pids\n");
    s.grupo(QStringLiteral("sys/fs/cgroup/a/ancha"), false, "4096", 100);
    s.grupo(QStringLiteral("sys/fs/cgroup/b/estrecha"), false, "100", 50);
    s.escribe(QStringLiteral("sys/fs/cgroup/a/ancha/cgroup.procs"), pid + "\n");
    s.escribe(QStringLiteral("sys/fs/cgroup/b/estrecha/cgroup.procs"), "1\n");
    EXPECT_FALSE(rehusa(4));
    EXPECT_EQ(libreMb(), 3996u);

    // Moved: the first group no longer holds it.
    s.escribe(QStringLiteral("sys/fs/cgroup/a/ancha/cgroup.procs"), "");
    s.escribe(QStringLiteral("sys/fs/cgroup/b/estrecha/cgroup.procs"), "1\n" + pid + "\n");
    EXPECT_TRUE(rehusa(4));
    EXPECT_EQ(libreMb(), 50u);
    EXPECT_FALSE(modoCauteloso());

    // In none: no limit read, the cautious way.
    s.escribe(QStringLiteral("sys/fs/cgroup/b/estrecha/cgroup.procs"), "1\n");
    EXPECT_FALSE(rehusa(64));
    EXPECT_EQ(libreMb(), SIZE_MAX);
    EXPECT_TRUE(modoCauteloso());

    // No memory hierarchy mounted: nothing to be cautious of.
    const Sistema sinGrupos;
    sinGrupos.escribe(QStringLiteral("proc/self/cgroup"), "0::/\n");
    sinGrupos.escribe(QStringLiteral("proc/self/mountinfo"), "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
    EXPECT_FALSE(modoCauteloso());
    EXPECT_EQ(libreMb(), SIZE_MAX);
}

// A level whose limit or use cannot be read (its file missing, empty, or
// not a number) while the other is there is read on the safe side: nothing
// can be taken under it. A folder with neither is not a group of the
// memory controller and is passed over; a level without a limit ("max")
// needs no use.
TEST(LimitesMemoriaTest, ALevelWhoseLimitOrUseCannotBeReadLeavesNoRoom)
{
    struct Caso {
        const char* nombre;
        bool antiguo;
        const char* limite;   // the text of the limit's file; null: no file
        const char* usado;    // the text of the use's file; null: no file
        bool rehusado;
        std::size_t libreMb;
    };
    const std::size_t sinLimite = SIZE_MAX;
    const Caso casos[] = {
        {"use missing", false, "1073741824\n", nullptr, true, 0},
        {"use empty", false, "1073741824\n", "", true, 0},
        {"use not a number", false, "1073741824\n", "x\n", true, 0},
        {"limit missing", false, nullptr, "104857600\n", true, 0},
        {"limit empty", false, "", "104857600\n", true, 0},
        {"no limit, use missing", false, "max\n", nullptr, false, sinLimite},
        {"older groups: use missing", true, "1073741824\n", nullptr, true, 0},
        {"older groups: limit empty", true, "", "104857600\n", true, 0},
        {"readable: room", false, "1073741824\n", "104857600\n", false, 924},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Sistema s;
        s.escribe(QStringLiteral("proc/self/cgroup"), c.antiguo ? "4:memory:/app\n" : "0::/app\n");
        s.escribe(QStringLiteral("proc/self/mountinfo"), c.antiguo ? kMontajesAntiguos : kMontajesUnificados);
        const QString carpeta = c.antiguo ? QStringLiteral("sys/fs/cgroup/memory/app") : QStringLiteral("sys/fs/cgroup/app");
        s.carpeta(carpeta);
        if (c.limite)
            s.escribe(carpeta + (c.antiguo ? "/memory.limit_in_bytes" : "/memory.max"), c.limite);
        if (c.usado)
            s.escribe(carpeta + (c.antiguo ? "/memory.usage_in_bytes" : "/memory.current"), c.usado);
        EXPECT_EQ(rehusa(4), c.rehusado);
        EXPECT_EQ(libreMb(), c.libreMb);
    }
}

// A limit of the address space too large for any address space to reach
// (set by hand to a number instead of "unlimited") is none: nothing refused,
// no room counted, as with no limit; one within reach still holds.
TEST(LimitesMemoriaTest, AnAddressSpaceLimitNoAddressSpaceReachesIsNone)
{
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &antes), 0);
    if (antes.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "the test runs under a limit of its address space already";
    const Sistema s;   // no memory group
    const auto conLimite = [&](rlim_t bytes, const std::function<void()>& prueba) {
        rlimit r = antes;
        r.rlim_cur = bytes;
        if (antes.rlim_max != RLIM_INFINITY && bytes > antes.rlim_max)
            return;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &r), 0);
        prueba();
        ASSERT_EQ(setrlimit(RLIMIT_AS, &antes), 0);
    };
    for (const rlim_t enorme : {rlim_t(1) << 62, rlim_t(9223372036854771712ULL), ~rlim_t(0) - 1}) {
        SCOPED_TRACE(std::to_string(enorme));
        conLimite(enorme, [] {
            EXPECT_FALSE(espacioLimitado());
            EXPECT_FALSE(rehusa(64));
            EXPECT_EQ(libreMb(), SIZE_MAX);
        });
    }
    conLimite(rlim_t(1) << 46, [] {
        EXPECT_TRUE(espacioLimitado());
        EXPECT_FALSE(rehusa(64));
        EXPECT_TRUE(rehusa((std::size_t(1) << 46) / MB));
    });
}

// Under a limit of the address space, where /proc cannot be read (a
// sandbox hides it), what the process maps is not taken for nothing: it is
// measured against the limit by what can still be reserved, so the room
// counted is what the limit really leaves.
TEST(LimitesMemoriaTest, WhereProcCannotBeReadTheAddressSpaceInUseIsStillCounted)
{
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &antes), 0);
    if (antes.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "the test runs under a limit of its address space already";
    const QList<QByteArray> statm = testsupport::readFile(QStringLiteral("/proc/self/statm")).split(' ');
    const std::size_t enUso = std::size_t(statm.value(0).toULongLong()) * std::size_t(sysconf(_SC_PAGESIZE));
    ASSERT_GT(enUso, 0u);
    const Sistema s;   // no proc/self/statm there, no memory group
    // 600 MB above what is mapped: a margin of an eighth of the limit.
    const std::size_t limite = enUso + 600 * MB;
    const std::size_t esperadoMb = 600 - std::max<std::size_t>(64, limite / 8 / MB);
    rlimit r = antes;
    r.rlim_cur = rlim_t(limite);
    if (antes.rlim_max != RLIM_INFINITY && r.rlim_cur > antes.rlim_max)
        GTEST_SKIP() << "the hard limit of the address space is below the test's";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &r), 0);
    const std::size_t libre = libreMb();
    const bool cabe = !rehusa(esperadoMb - 40);
    const bool noCabe = rehusa(esperadoMb + 40);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &antes), 0);
    EXPECT_NEAR(double(libre), 600.0, 32.0);
    EXPECT_TRUE(cabe);
    EXPECT_TRUE(noCabe);
}

// The group is found again at each reading: a process moved to another group
// while it runs is held to the new group's limit, also once its first group
// is gone; a limit lowered between two blocks is read at the next block of
// 4 MB.
TEST(LimitesMemoriaTest, AGroupChangedWhileTheProgramRunsIsReadAtTheNextBlock)
{
    const Sistema s;
    s.escribe(QStringLiteral("proc/self/mountinfo"), kMontajesUnificados);
    s.escribe(QStringLiteral("proc/self/cgroup"), "0::/primero\n");
    s.grupo(QStringLiteral("sys/fs/cgroup/primero"), false, "4096", 100);
    s.grupo(QStringLiteral("sys/fs/cgroup/segundo"), false, "100", 50);
    EXPECT_FALSE(rehusa(4));
    EXPECT_EQ(libreMb(), 3996u);

    s.escribe(QStringLiteral("proc/self/cgroup"), "0::/segundo\n");
    EXPECT_TRUE(rehusa(4));
    EXPECT_EQ(libreMb(), 50u);

    s.escribe(QStringLiteral("proc/self/cgroup"), "0::/primero\n");
    EXPECT_FALSE(rehusa(4));
    ASSERT_TRUE(QDir(s.raiz().file(QStringLiteral("sys/fs/cgroup/primero"))).removeRecursively());
    s.escribe(QStringLiteral("proc/self/cgroup"), "0::/segundo\n");
    EXPECT_TRUE(rehusa(4));

    // Lowered between two blocks: read at the next one of 4 MB.
    s.grupo(QStringLiteral("sys/fs/cgroup/segundo"), false, "1024", 100);
    EXPECT_FALSE(rehusa(4));
    s.grupo(QStringLiteral("sys/fs/cgroup/segundo"), false, "160", 100);
    EXPECT_TRUE(rehusa(4));
}

// In a real memory group: the test runs in a group of 1 GB, then is moved
// into one of 300 MB where a file of 280 MB was written and read twice (the
// group's file cache, active where the kernel keeps an active list), as a
// shop's file and its copy are. The room
// counted is then the new group's, and what the kernel would leave there: a
// block of 32 MB is granted, as the kernel grants it; one that would leave
// less than the margin is not. The new group is still the one read once the
// first is removed.
TEST(LimitesMemoriaTest, InARealMemoryGroupCachedFilesAreRoomAndTheGroupIsFollowed)
{
    testsupport::GrupoDeMemoria primero(qint64(1024) * qint64(MB));
    if (!primero.hecho())
        GTEST_SKIP() << primero.porque().toStdString();
    testsupport::GrupoDeMemoria segundo(qint64(300) * qint64(MB));
    ASSERT_TRUE(segundo.hecho()) << segundo.porque().toStdString();
    const testsupport::ScratchDir archivos;
    const QString archivo = archivos.file(QStringLiteral("tienda.db"));
    if (!segundo.leeDosVeces(archivo, qint64(280) * qint64(MB)))
        GTEST_SKIP() << segundo.porque().toStdString();

    ASSERT_TRUE(primero.mete(::getpid()));
    EXPECT_GT(libreMb(), 900u);
    ASSERT_TRUE(segundo.mete(::getpid()));
    EXPECT_GT(libreMb(), 200u);
    EXPECT_LE(libreMb(), 300u);
    EXPECT_FALSE(rehusa(32));
    EXPECT_TRUE(rehusa(240));
    EXPECT_TRUE(primero.quita()) << primero.porque().toStdString();
    EXPECT_LE(libreMb(), 300u);
    EXPECT_TRUE(rehusa(240));
    EXPECT_EQ(segundo.muertesPorLimite(), 0);
    EXPECT_TRUE(segundo.quita()) << segundo.porque().toStdString();   // the test back where it ran
    EXPECT_TRUE(QFile::remove(archivo));
}
