// The user's own folders that the programs keep their working files in.
//
// The cache folder follows the desktop's rules for it (XDG): $XDG_CACHE_HOME
// when it is an absolute path, else ".cache" in the user's home folder. The
// home folder is $HOME when it is an absolute path to a folder that is there;
// without a HOME (a program started by a service), the home folder of the
// user's account, when that is there. A relative XDG_CACHE_HOME is ignored, as
// the rules say, and a HOME that is relative or not there gives no cache
// folder: a working file is never put at the file system's root, relative to
// the working folder, or under a home folder made up for it.
//
// Throws nothing and shows no prompt.
#pragma once

#include <QString>

namespace vb {

// The user's home folder as above; empty when there is none.
QString CarpetaPersonal();

// The user's cache folder as above (it need not be there yet); empty when
// there is none.
QString CarpetaCacheUsuario();

// The folder of the printing's own state for the user, which every program
// of his finds in the same place: "kelo-impresion" in his cache folder (it
// need not be there yet; the runtime folder would not do: a program started
// outside the desktop's session has none, or another). Empty when there is
// no cache folder.
QString CarpetaDeImpresion();

} // namespace vb
