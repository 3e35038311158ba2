// The texts a user reads outside the window (--help, the man pages) address
// them as "tú", as the pages do.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/command_line.h"

namespace folvento {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UserTexts, speakToTheUserAsTu) {
    // Formal address ("usted") that once slipped in, and its kin.
    const std::regex formal(R"(\b(usted|escriba|elija|seleccione|pulse|abra|arrastre|compruebe|se elija|del usuario actual)\b)",
                            std::regex::icase);
    const std::string texts[][2] = {
        {"--help", helpText()},
        {"FolventoPDF.1", readFile(FOLVENTO_DESKTOP_DIR "/FolventoPDF.1")},
        {"folvento-portapapeles.1", readFile(FOLVENTO_DESKTOP_DIR "/folvento-portapapeles.1")},
    };
    for (const auto& [name, text] : texts) {
        ASSERT_FALSE(text.empty()) << name;
        std::smatch found;
        EXPECT_FALSE(std::regex_search(text, found, formal)) << name << ": «" << found.str() << "»";
    }
    // The same advice in both places.
    EXPECT_NE(texts[0][1].find("escribe su ruta"), std::string::npos);
    EXPECT_NE(texts[1][1].find("escribe su ruta"), std::string::npos);
}

}  // namespace
}  // namespace folvento
