// Error trap with silent numbers, for routines whose trap passes chosen
// errors over without a box before reporting the rest.
//
//   vb::StepRunner run(trampa::ConSilenciosos("MiRutina", {401, ado::err::CommandError}));
//   run([&] { ... });          // one statement per step
//
// A failure whose number is in the list goes on with the next step: no box,
// only a line in ZKERR.LOG (so the skipped statement is not lost from view).
// Any other failure goes to ReportaError with the routine name: Retry runs
// the step again, Ignore goes on, anything else leaves the routine.
#pragma once

#include <QString>
#include <initializer_list>

#include "platform/vb/StepRunner.h"

namespace trampa {

vb::StepRunner::Handler ConSilenciosos(const QString& rutina, std::initializer_list<long> silenciosos);

} // namespace trampa
