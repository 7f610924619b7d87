// Small helpers shared by the look-and-feel routines (not part of the
// folder's public interface).
#pragma once

#include <QString>
#include <exception>
#include <optional>

#include "platform/prompt/Prompt.h"

namespace ui::detail {

using prompt::Ignora;

// The leading number of a text as the suite's Val read it; 0 when there is none.
double valorInicial(const QString& text);

// CInt: rounded half to even into the 16-bit range; nullopt on overflow.
std::optional<int> aEntero(double v);

// The program's folder (vb::App::Path).
QString carpetaPrograma();

// A path as the suite wrote it ("\" separators, any case) mapped to an
// existing local file when one matches without regard to case; otherwise the
// path with "/" separators.
QString rutaLocal(const QString& suitePath);

} // namespace ui::detail
