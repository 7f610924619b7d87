// The web browser of the launchers. The suite opened its web pages in
// Microsoft Edge ("msedge.exe", "--app=" for application mode); here the
// browser is the first of microsoft-edge, chromium, chromium-browser and
// google-chrome found on PATH, and without one the desktop's default browser
// (xdg-open) gets the address. Programs are started with an argument list,
// never through a shell.
#pragma once

#include <QString>
#include <QStringList>

// Full path of the application-mode browser, or "" when none is installed.
QString RutaNavegador();

// Starts the browser with the arguments; without one, opens url with the
// desktop's default browser (nothing when url is empty). True when a
// program was started.
bool AbreEnNavegador(const QStringList& Argumentos, const QString& Url);

// The address of a browser command: the text after "--app=" (any case),
// trimmed; one enclosed in double or single quotes runs to the closing
// quote, otherwise to the first blank. "" without "--app=".
QString UrlDeComandoEdge(const QString& Comando);
