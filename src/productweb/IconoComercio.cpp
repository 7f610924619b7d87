/*
 * Answers from the local file when one is at the icon's path and asks the service only otherwise,
 * with both parts run as steps of one StepRunner whose handler deals with a failure.
 */
#include "productweb/IconoComercio.h"

#include <QFileInfo>

#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "productweb/ClienteProductInfo.h"

namespace productweb {

QVariant TryGetFavIconCommerce(ClienteProductInfo& cliente, const QString& commerce, const QString& iconFile)
{
    vb::StepRunner run([](const vb::VbError& e) {
        return gUtiles().AvisaError(e, QVariant(), QStringLiteral("TryGetFavIconCommerce"));
    });
    QVariant resultado;
    run([&] {
        if (QFileInfo(vb::toLocalSeparators(iconFile)).isFile()) {
            resultado = true;
            // Going on to the next step would replace this true with the service's answer.
            return vb::Step::Exit;
        }
        return vb::Step::Next;
    });
    run([&] {
        QString descarte;
        resultado = cliente.DownloadCommerceFavIcon(commerce, iconFile, descarte, QVariant(QStringLiteral("ICO")));
    });
    return run.ok() ? resultado : QVariant();
}

} // namespace productweb
