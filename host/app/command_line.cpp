/*
 * Sorts the program's first argument into a run mode and supplies the texts for the two modes that
 * only print. The comparison is exact and nothing here can fail: a word that matches no option
 * falls through to the viewer, so a mistyped option is treated as a path.
 */
#include "app/command_line.h"

namespace folvento {

RunMode runModeOf(std::string_view firstArgument) {
    if (firstArgument == "--registrar") return RunMode::registerOpenWith;
    if (firstArgument == "--quitar") return RunMode::removeOpenWith;
    if (firstArgument == "--help") return RunMode::help;
    if (firstArgument == "--version") return RunMode::version;
    return RunMode::viewer;
}

std::string helpText() {
    return "Uso: FolventoPDF [ARCHIVO.pdf]\n"
           "     FolventoPDF --registrar | --quitar | --help | --version\n"
           "\n"
           "Visor de PDF con herramientas; todo se hace en este equipo.\n"
           "\n"
           "  ARCHIVO.pdf   abre ese PDF (de hasta 100 MB) al empezar\n"
           "  --registrar   ofrece Folvento PDF en «Abrir con» de los PDF, solo para tu usuario\n"
           "  --quitar      retira ese registro\n"
           "  --help        muestra esta ayuda\n"
           "  --version     muestra la versión\n"
           "\n"
           "Para abrir un archivo que se llame como una opción, escribe su ruta: ./--help\n";
}

// FOLVENTO_VERSION has to be a string literal, because it is joined to its neighbours at compile
// time.
std::string versionText() { return "Folvento PDF " FOLVENTO_VERSION "\n"; }

}  // namespace folvento
