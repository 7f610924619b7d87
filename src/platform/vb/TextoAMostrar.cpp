#include "platform/vb/TextoAMostrar.h"

#include "platform/vb/MascaraComun.h"
#include "platform/vb/MascaraConexion.h"
#include "platform/vb/MascaraDireccion.h"
#include "platform/vb/MascaraMensaje.h"

namespace vb {

namespace {

// How many times a text is masked again, at most, for what its masks
// brought together.
constexpr int kRounds = 6;

} // namespace

QString blankControls(QString text)
{
    for (QChar& c : text)
        if (mascara::isHidden(c.unicode()))
            c = QLatin1Char(' ');
    return text;
}

QString maskSecrets(const QString& text)
{
    // Both readings of the same text, together: an address's user's part
    // may reach over a key (";PWD=") whose value goes on past its "@", and
    // a password may look like a key ("sa:Clave=@srv") whose value hides
    // the address's host. A mask may bring two parts of the text together
    // (a literal masked after a "/" that then opens a comment), and what
    // they then say is masked too: the text is masked again until nothing
    // more is, a few times at most.
    QString masked = text;
    for (int round = 0; round < kRounds; ++round) {
        mascara::Replacements both = mascara::connectionReplacements(masked, mascara::Statements::Read);
        for (mascara::Replacement& r : mascara::addressReplacements(masked))
            both.push_back(std::move(r));
        for (mascara::Replacement& r : mascara::messageReplacements(masked))
            both.push_back(std::move(r));
        QString again = mascara::replaced(masked, std::move(both));
        if (again == masked)
            break;
        masked = std::move(again);
    }
    return masked;
}

QString textoAMostrar(const QString& text)
{
    // Masked with its own line breaks first (a value ends at its line's
    // end), then masked again as it is shown, its line breaks blanked: what
    // the lines brought together may say (a key at one line's end, its
    // value on the next) is hidden too, and what is shown is shown again as
    // it stands.
    return maskSecrets(blankControls(maskSecrets(text)));
}

} // namespace vb
