/*
 * Checks the steps from a failed download to the sentence the user reads. An errno value or the
 * state of the destination is first reduced to a DownloadProblem, and that problem together with
 * the folder then gives the Spanish text. The inputs are plain values, so no full disk or
 * read-only folder has to be arranged. Each test walks a table with EXPECT, so one wrong row does
 * not hide the rows after it.
 */
#include "platform/download_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace folvento::platform {
namespace {

// Several errno values share one problem, because the user can do the same about them. The number
// is printed when a row fails, since the enum value alone would not tell which row it was.
TEST(DownloadFailure, FileErrorsBecomeWhatTheUserCanDoAboutThem) {
    struct Case {
        int errorNumber;
        DownloadProblem problem;
    };
    const Case cases[] = {
        {ENOSPC, DownloadProblem::noSpace},
        {EDQUOT, DownloadProblem::noSpace},   // the user's quota is as full as a disk
        {EACCES, DownloadProblem::notWritable},
        {EPERM, DownloadProblem::notWritable},
        {EROFS, DownloadProblem::notWritable},
        {ENOTDIR, DownloadProblem::notAFolder},
        {EEXIST, DownloadProblem::notAFolder},  // creating the folder where a file is
        {ENOENT, DownloadProblem::notWritten},  // the folder went away meanwhile
        {EIO, DownloadProblem::notWritten},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadProblemOfErrno(c.errorNumber), c.problem) << c.errorNumber;
}

TEST(DownloadFailure, AFailedWriteIsToldApartFromOtherFailuresByTheDestination) {
    struct Case {
        const char* what;
        DestinationState state;
        DownloadProblem problem;
    };
    // The room needed is what is still missing, not the whole file. With 4096 of 5000 bytes
    // written, 904 are missing: 1000 free bytes are enough, so the cause must lie elsewhere, while
    // 0 are not. Fields left out of a row keep the defaults of DestinationState. The read-only row
    // also has no free bytes, which alone would mean noSpace, so it fixes the order of the two
    // questions.
    const Case cases[] = {
        {"a full disk, partial file kept", {.freeBytes = 0, .expectedBytes = 5000, .writtenBytes = 4096},
         DownloadProblem::noSpace},
        {"a file larger than the room left, partial file gone", {.freeBytes = 3000, .expectedBytes = 5000},
         DownloadProblem::noSpace},
        {"a full disk, size unknown", {.freeBytes = 0}, DownloadProblem::noSpace},
        {"room for what was missing", {.freeBytes = 1000, .expectedBytes = 5000, .writtenBytes = 4096},
         DownloadProblem::interrupted},
        {"room, size unknown", {.freeBytes = 1}, DownloadProblem::interrupted},
        {"a read-only folder comes first", {.folderWritable = false, .freeBytes = 0}, DownloadProblem::notWritable},
        {"a file system that does not answer", {}, DownloadProblem::interrupted},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadProblemOfDestination(c.state), c.problem) << c.what;
}

TEST(DownloadFailure, EachProblemHasItsSpanishSentence) {
    const std::filesystem::path folder = "/home/ana/Descargas";
    struct Case {
        DownloadProblem problem;
        const char* text;
    };
    // The folder appears in the sentences about writing, creating and not being a folder; the ones
    // for noSpace and interrupted do not name it.
    const Case cases[] = {
        {DownloadProblem::noSpace, "No queda espacio en la carpeta de descargas."},
        {DownloadProblem::notWritable, "No se puede escribir en «/home/ana/Descargas»."},
        {DownloadProblem::notAFolder, "«/home/ana/Descargas» no es una carpeta."},
        {DownloadProblem::notWritten, "No se pudo crear el archivo en «/home/ana/Descargas»."},
        {DownloadProblem::interrupted, "La descarga se interrumpió. Vuelve a intentarlo."},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadFailureText(c.problem, folder), c.text);
}

}  // namespace
}  // namespace folvento::platform
