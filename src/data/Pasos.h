// The error trap of the data-access routines: a routine is a list of steps;
// when a step fails with a VbError the routine's handler decides whether the
// failing step runs again, the next step follows, the routine starts over
// or the routine is left. A step leaves the routine normally by throwing
// FinRutina. prompt::ProgramEnded and every other exception pass through.
// The steps run on the program's step runner (vb::StepRunner).
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/vb/StepRunner.h"
#include "platform/vb/VbError.h"

namespace pasos {

enum class Accion { Repetir, Siguiente, Salir, DesdeElPrincipio };

struct FinRutina {};

using Paso = std::function<void()>;
using Manejador = std::function<Accion(const vb::VbError&)>;

// Returns false when the handler left the routine, true when every step ran
// (or a step ended the routine with FinRutina). Runs on vb::StepRunner.
inline bool Ejecuta(const std::vector<Paso>& lista, const Manejador& manejador)
{
    for (;;) {
        bool desdeElPrincipio = false;
        vb::StepRunner run([&](const vb::VbError& e) {
            switch (manejador(e)) {
            case Accion::Repetir:
                return vb::StepRetry;
            case Accion::Siguiente:
                return vb::StepIgnore;
            case Accion::DesdeElPrincipio:
                desdeElPrincipio = true;
                return 3;
            case Accion::Salir:
                break;
            }
            return 3;
        });
        for (const Paso& paso : lista) {
            run([&] {
                try {
                    paso();
                } catch (const FinRutina&) {
                    return vb::Step::Exit;
                }
                return vb::Step::Next;
            });
        }
        if (!desdeElPrincipio)
            return run.ok();
    }
}

// What an answer to the error box asks for: Retry runs the failing step
// again, Ignore goes on with the next one, any other answer leaves.
inline Accion AccionDeRespuesta(int respuesta)
{
    return respuesta == vb::StepRetry    ? Accion::Repetir
           : respuesta == vb::StepIgnore ? Accion::Siguiente
                                         : Accion::Salir;
}

inline bool Ejecuta(std::initializer_list<Paso> lista, const Manejador& manejador)
{
    return Ejecuta(std::vector<Paso>(lista), manejador);
}

} // namespace pasos
