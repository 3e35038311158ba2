// Build step: stages the served tree (web/, the library files taken from the
// installed npm packages and the Spanish OCR model) and writes the assembly and index that compile
// it into the executable. Outputs are rewritten only when they change, so an
// unchanged tree does not relink.
import { createHash } from "node:crypto";
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const required of ["web", "modules", "model", "out"]) {
    if (!options[required]) throw new Error(`missing --${required}`);
  }
  return options;
}

// Served path → source, relative to node_modules. Licence notices travel
// beside their library; the server never delivers them (no served extension).
function libraryFiles(modules, model) {
  const files = [
    ["vendor/pdf-engine.min.js", "pdfjs-dist/build/pdf.min.mjs"],
    ["vendor/pdf-worker.min.js", "pdfjs-dist/build/pdf.worker.min.mjs"],
    ["vendor/pdfjs.LICENSE.txt", "pdfjs-dist/LICENSE"],
    ["vendor/pdf-lib.min.js", "pdf-lib/dist/pdf-lib.min.js"],
    ["vendor/pdf-lib.LICENSE.txt", "pdf-lib/LICENSE.md"],
    ["tools/fotos/jszip.min.js", "jszip/dist/jszip.min.js"],
    ["tools/fotos/jszip.LICENSE.txt", "jszip/LICENSE.markdown"],
    ["vendor/ocr/tesseract.min.js", "tesseract.js/dist/tesseract.min.js"],
    ["vendor/ocr/tesseract.min.js.LICENSE.txt", "tesseract.js/dist/tesseract.min.js.LICENSE.txt"],
    ["vendor/ocr/worker.min.js", "tesseract.js/dist/worker.min.js"],
    ["vendor/ocr/worker.min.js.LICENSE.txt", "tesseract.js/dist/worker.min.js.LICENSE.txt"],
    ["vendor/ocr/tesseract.js.LICENSE.txt", "tesseract.js/LICENSE.md"],
    // Each core as its loader and its module apart (application/wasm): the
    // engine compiles the module while it arrives, and no Base64 copy of it
    // is decoded first. The SIMD build is taken where the browser has SIMD.
    ["vendor/ocr/tesseract-core-lstm.js", "tesseract.js-core/tesseract-core-lstm.js"],
    ["vendor/ocr/tesseract-core-lstm.wasm", "tesseract.js-core/tesseract-core-lstm.wasm"],
    ["vendor/ocr/tesseract-core-simd-lstm.js", "tesseract.js-core/tesseract-core-simd-lstm.js"],
    ["vendor/ocr/tesseract-core-simd-lstm.wasm", "tesseract.js-core/tesseract-core-simd-lstm.wasm"],
    ["vendor/ocr/tesseract.js-core.LICENSE.txt", "tesseract.js-core/LICENSE"],
  ].map(([served, source]) => ({ served, source: join(modules, source) }));
  for (const folder of ["cmaps", "standard_fonts"]) {
    const sourceFolder = join(modules, "pdfjs-dist", folder);
    for (const name of readdirSync(sourceFolder).sort()) {
      if (/\.(bcmap|pfb|ttf)$/.test(name) || name.startsWith("LICENSE")) {
        files.push({ served: `vendor/${folder}/${name}`, source: join(sourceFolder, name) });
      }
    }
  }
  // Debian's Spanish model (tesseract-ocr-spa), as it is: the worker fetches
  // it without decompressing it (gzip: false).
  if (!existsSync(model)) throw new Error(`Spanish OCR model missing: ${model} (install tesseract-ocr-spa: bash tools/setup.sh)`);
  files.push({ served: "vendor/ocr/spa.traineddata", source: model });
  return files;
}

function webFiles(web) {
  const files = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) files.push({ served: relative(web, path).split(sep).join("/"), source: path });
    }
  };
  walk(web);
  return files;
}

function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, "utf8") === text) return;
  writeFileSync(path, text);
}

function assertPlainPath(path) {
  // Paths go into the assembly between quotes and into C++ string literals.
  if (!/^[A-Za-z0-9._\-/]+$/.test(path)) throw new Error(`unsupported character in served path: ${path}`);
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const stage = join(options.out, "served");
  rmSync(stage, { recursive: true, force: true });
  const entries = [...webFiles(options.web), ...libraryFiles(options.modules, options.model)];
  const seen = new Set();
  for (const entry of entries) {
    assertPlainPath(entry.served);
    if (seen.has(entry.served)) throw new Error(`served path given twice: ${entry.served}`);
    seen.add(entry.served);
    const target = join(stage, entry.served);
    mkdirSync(dirname(target), { recursive: true });
    cpSync(entry.source, target);
  }
  entries.sort((a, b) => (a.served < b.served ? -1 : a.served > b.served ? 1 : 0));

  // ELF (Linux) and PE/COFF (Windows) name their read-only sections differently.
  const pe = options["object-format"] === "pe";
  const assembly = [pe ? '\t.section .rdata$folvento_assets,"dr"' : '\t.section .rodata.folvento_assets,"a"'];
  const declarations = [];
  const table = [];
  entries.forEach((entry, index) => {
    const target = join(stage, entry.served);
    const hash = createHash("sha256").update(readFileSync(target)).digest("hex");
    // The hash makes the assembly text change whenever a file's bytes do.
    assembly.push(`# ${entry.served} ${hash}`, "\t.balign 16", `folvento_asset_${index}:`, `\t.incbin "${target}"`, `folvento_asset_${index}_end:`);
    assembly.push(`\t.globl folvento_asset_${index}`, `\t.globl folvento_asset_${index}_end`);
    declarations.push(`extern "C" const std::byte folvento_asset_${index}[], folvento_asset_${index}_end[];`);
    table.push(`    {"${entry.served}", folvento_asset_${index}, folvento_asset_${index}_end},`);
  });
  // ELF only: the blob needs no executable stack.
  if (!pe) assembly.push('\t.section .note.GNU-stack,"",@progbits');
  assembly.push("");

  const index = `// Generated by host/assets/embed-tree.mjs; do not edit.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "assets/asset_tree.h"

${declarations.join("\n")}

namespace {
struct Entry {
    std::string_view path;
    const std::byte* begin;
    const std::byte* end;
};
// Sorted by path for binary search.
const Entry entries[] = {
${table.join("\n")}
};
}  // namespace

namespace folvento::assets {

std::optional<std::span<const std::byte>> find(std::string_view relativePath) {
    auto found = std::lower_bound(std::begin(entries), std::end(entries), relativePath,
                                  [](const Entry& entry, std::string_view path) { return entry.path < path; });
    if (found == std::end(entries) || found->path != relativePath) return std::nullopt;
    return std::span<const std::byte>(found->begin, found->end);
}

std::size_t fileCount() { return std::size(entries); }

}  // namespace folvento::assets
`;
  mkdirSync(options.out, { recursive: true });
  writeIfChanged(join(options.out, "asset_blob.S"), assembly.join("\n"));
  writeIfChanged(join(options.out, "asset_index.cpp"), index);
  const total = entries.reduce((sum, entry) => sum + statSync(join(stage, entry.served)).size, 0);
  console.log(`served tree: ${entries.length} files, ${(total / 1048576).toFixed(1)} MiB`);
}

main();
