// Folders another account can make names in (or not), for the tests of the
// files written by name: each kind made as a user or an administrator makes
// it, by its mode, its owner and group, or a POSIX access ACL. Giving a
// folder to another account or group needs root: those kinds are passed over
// (and said so) elsewhere.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <iostream>

#ifdef Q_OS_LINUX
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace testsupport {

// Another account, and a group this user is not in ("nobody", "nogroup").
constexpr unsigned kOtraCuenta = 65534;
constexpr unsigned kOtroGrupo = 65534;

#ifdef Q_OS_LINUX

// Gives the folder `carpeta` an access ACL (as setfacl does, stored as the
// system keeps it) that lets write, besides its owner, the account (`usuario`
// true) or the group `id`: its owner rwx, that entry rwx, its group r-x, the
// mask rwx, others r-x. The folder's group bits then show the mask (rwx).
// False where the file system keeps no ACLs.
inline bool DaEscrituraPorAcl(const QString& carpeta, bool usuario, unsigned id)
{
    struct Entrada {
        uint16_t etiqueta, permisos;
        uint32_t id;
    };
    const uint32_t nadie = 0xffffffffu;
    // (In the order the system keeps: by tag, the named account before the
    // folder's group, the named group after it.)
    const Entrada entradas[] = {{0x01, 7, nadie}, usuario ? Entrada{0x02, 7, id} : Entrada{0x04, 5, nadie},
                                usuario ? Entrada{0x04, 5, nadie} : Entrada{0x08, 7, id}, {0x10, 7, nadie},
                                {0x20, 5, nadie}};
    QByteArray valor(4, '\0');
    const uint32_t version = 2;
    std::memcpy(valor.data(), &version, 4);
    for (const Entrada& e : entradas) {
        char bytes[8];
        std::memcpy(bytes, &e.etiqueta, 2);
        std::memcpy(bytes + 2, &e.permisos, 2);
        std::memcpy(bytes + 4, &e.id, 4);
        valor.append(bytes, 8);
    }
    return ::setxattr(QFile::encodeName(carpeta).constData(), "system.posix_acl_access", valor.constData(),
                      size_t(valor.size()), 0)
           == 0;
}

// Whether this user's primary group is his own (named after him, as the
// system makes one for each user): a folder of that group is his alone.
inline bool GrupoPropio()
{
    const passwd* p = ::getpwuid(::geteuid());
    const group* g = p ? ::getgrgid(p->pw_gid) : nullptr;
    return g && p->pw_gid == ::getegid() && QByteArray(g->gr_name) == QByteArray(p->pw_name)
           && (!g->gr_mem[0] || (QByteArray(g->gr_mem[0]) == QByteArray(p->pw_name) && !g->gr_mem[1]));
}

// A kind of folder: made at the path given, with whether another account
// can make names in it (`deOtros`); `privilegiada`: it needs root.
struct ClaseDeCarpeta {
    const char* que;
    bool deOtros;
    bool privilegiada;
    std::function<bool(const QString&)> prepara;
};

// Makes the folder `ruta` with the owner, group and mode given (the mode
// set last, as chown may clear the set-group bit).
inline bool CarpetaConModo(const QString& ruta, mode_t modo, uid_t dueno = ::geteuid(), gid_t grupo = ::getegid())
{
    const QByteArray n = QFile::encodeName(ruta);
    return QDir().mkpath(ruta) && ::chown(n.constData(), dueno, grupo) == 0 && ::chmod(n.constData(), modo) == 0;
}

// The kinds of folder, those of the user's own first (where a name he made
// is to be followed as ever), then those another account can write in:
// through its group (as a department's folder, 2770 or 2775), as anyone (the
// others' write bit, the sticky bit), as its owner, or through an ACL entry.
inline QList<ClaseDeCarpeta> ClasesDeCarpeta()
{
    const auto modo = [](mode_t m) { return [m](const QString& r) { return CarpetaConModo(r, m); }; };
    const auto deGrupo = [](mode_t m) {
        return [m](const QString& r) { return CarpetaConModo(r, m, ::geteuid(), kOtroGrupo); };
    };
    QList<ClaseDeCarpeta> clases{
        {"0700, of the user", false, false, modo(0700)},
        {"0755, of the user", false, false, modo(0755)},
        // (Its group bits show the ACL's mask, rwx; its group itself may not
        // write.)
        {"0755 of another group, an ACL entry for the user himself", false, true,
         [](const QString& r) {
             return CarpetaConModo(r, 0755, ::geteuid(), kOtroGrupo) && DaEscrituraPorAcl(r, true, ::geteuid());
         }},
        {"2770, of a group", true, true, deGrupo(02770)},
        {"2775, of a group", true, true, deGrupo(02775)},
        {"0757, others write", true, false, modo(0757)},
        {"1755, the sticky bit", true, false, modo(01755)},
        {"1777, as /tmp", true, false, modo(01777)},
        {"0755, of another account", true, true,
         [](const QString& r) { return CarpetaConModo(r, 0755, kOtraCuenta, ::getegid()); }},
        {"0755, an ACL entry for another account", true, false,
         [](const QString& r) { return CarpetaConModo(r, 0755) && DaEscrituraPorAcl(r, true, kOtraCuenta); }},
        {"0755, an ACL entry for a group", true, false,
         [](const QString& r) { return CarpetaConModo(r, 0755) && DaEscrituraPorAcl(r, false, kOtroGrupo); }},
    };
    // A folder of the user's own group is his alone, its group's write bit
    // notwithstanding (as folders are made where every user has a group of
    // his own); an ACL entry for another account in it is not.
    if (GrupoPropio()) {
        clases.insert(3, {"2775, of the user's own group", false, false, modo(02775)});
        clases.append({"0775 of the user's own group, an ACL entry for another account", true, false,
                       [](const QString& r) { return CarpetaConModo(r, 0775) && DaEscrituraPorAcl(r, true, kOtraCuenta); }});
    }
    return clases;
}

// Makes the folder of kind `clase` at `carpeta`; false, said as a case
// passed over, where this test may not give a folder away or the file system
// does not take the kind (an ACL).
inline bool PreparaClase(const ClaseDeCarpeta& clase, const QString& carpeta)
{
    if (clase.privilegiada && ::geteuid() != 0) {
        std::cout << "[ SKIPPED  ] " << clase.que << ": only a privileged test can give a folder away" << std::endl;
        return false;
    }
    if (!clase.prepara(carpeta)) {
        std::cout << "[ SKIPPED  ] " << clase.que << ": the file system does not take it" << std::endl;
        return false;
    }
    return true;
}

#endif

} // namespace testsupport
