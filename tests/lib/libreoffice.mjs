// Converts documents with headless LibreOffice, the real reader the tests
// check generated Office packages against.
//
// Each process gets its own user profile, so test files running in parallel
// never share one (LibreOffice locks its profile); conversions inside one
// process run one after another for the same reason.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { mkdtemp, readdir, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

// Plain text of a text document, UTF-8.
const TEXT_UTF8 = "txt:Text (encoded):UTF8";
// Every sheet to its own "<name>-<sheet>.csv": comma, double quotes, UTF-8,
// text cells quoted and numbers bare, so a cell's type shows in the output.
const CSV_ALL_SHEETS_TYPED = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1";
const PDF = "pdf";

const DEFAULT_TIME_LIMIT_MS = 120_000;

let profileDir = null;
let queue = Promise.resolve();

function profileUrl() {
  if (profileDir === null) {
    profileDir = mkdtempSync(join(tmpdir(), "folvento-lo-profile-"));
    process.once("exit", () => rmSync(profileDir, { recursive: true, force: true }));
  }
  return pathToFileURL(profileDir).href;
}

function runSoffice(args, timeLimitMs) {
  return new Promise((resolvePromise, reject) => {
    // Its own process group: soffice is a wrapper script around soffice.bin,
    // and only killing the group stops both when the time limit passes.
    const child = spawn("soffice", args, { detached: true, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => { output += chunk; });
    child.stderr.on("data", (chunk) => { output += chunk; });
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      try { process.kill(-child.pid, "SIGKILL"); } catch { /* already gone */ }
    }, timeLimitMs);
    child.on("error", (error) => {
      clearTimeout(timer);
      reject(new Error(`soffice could not be started: ${error.message}`));
    });
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      if (timedOut) reject(new Error(`soffice took longer than ${timeLimitMs} ms:\n${output}`));
      else if (code !== 0) reject(new Error(`soffice ended with ${code ?? signal}:\n${output}`));
      else resolvePromise(output);
    });
  });
}

// Converts one file or a list of files to `target` (TEXT_UTF8,
// CSV_ALL_SHEETS_TYPED, PDF or any --convert-to value) in a new temporary
// folder. Gives { dir, files, log } with the output paths sorted by name; the
// caller removes dir. LibreOffice reports an unreadable input only on its
// output and still ends with 0, so no output at all counts as failure.
async function convertWithLibreOffice(inputs, target, { timeLimitMs = DEFAULT_TIME_LIMIT_MS } = {}) {
  const paths = (Array.isArray(inputs) ? inputs : [inputs]).map((path) => resolve(path));
  const dir = await mkdtemp(join(tmpdir(), "folvento-lo-out-"));
  const args = [
    `-env:UserInstallation=${profileUrl()}`,
    "--headless", "--norestore", "--nolockcheck",
    "--convert-to", target, "--outdir", dir, ...paths,
  ];
  const run = queue.then(() => runSoffice(args, timeLimitMs));
  // The caller gets this run's failure through `run`; the queue only orders.
  queue = run.catch(() => {});
  try {
    const log = await run;
    const files = (await readdir(dir)).sort().map((name) => join(dir, name));
    if (files.length === 0) throw new Error(`soffice wrote nothing for ${paths.join(", ")}:\n${log}`);
    return { dir, files, log };
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
}

// Reads a converted text file; LibreOffice starts UTF-8 text with a BOM.
async function readConverted(path) {
  return (await readFile(path, "utf8")).replace(/^\uFEFF/, "");
}

// Reads LibreOffice's CSV export (text quoted, numbers bare) into typed
// cells: strings for text, numbers for numbers, null for empty cells; trailing
// empty cells are dropped so an empty row is [].
function typedCsv(text) {
  const lines = text.split(/\r?\n/);
  if (lines.at(-1) === "") lines.pop();
  return lines.map((line) => {
    const cells = [];
    for (let i = 0; i <= line.length; i += 1) {
      if (line[i] === '"') {
        let value = "";
        for (i += 1; ; i += 2) {
          const quote = line.indexOf('"', i);
          value += line.slice(i, quote);
          i = quote;
          if (line[i + 1] !== '"') break;
          value += '"';
        }
        cells.push(value);
        i += 1;
      } else {
        const comma = line.indexOf(",", i);
        const end = comma === -1 ? line.length : comma;
        const raw = line.slice(i, end);
        cells.push(raw === "" ? null : (Number.isNaN(Number(raw)) ? `bare:${raw}` : Number(raw)));
        i = end;
      }
    }
    while (cells.length > 0 && cells.at(-1) === null) cells.pop();
    return cells;
  });
}

export { convertWithLibreOffice, readConverted, typedCsv, TEXT_UTF8, CSV_ALL_SHEETS_TYPED, PDF };
