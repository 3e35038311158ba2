// "--registrar" and "--quitar" of the real executable: a message box and the
// per-user desktop entry, never the viewer window or the server.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { PDFDocument } from "pdf-lib";

import {
  buildDir,
  childrenOf,
  listeningSocketsOf,
  pressKeys,
  sleep,
  waitForWindowText,
  startProgram,
  waitForWindow,
} from "./window-harness.mjs";

const run = promisify(execFile);

// The system's data folders as the message box needs them (themes, icons,
// MIME types), but without their applications: an installed package's entry
// would have --registrar refused, and the machine's own PDF viewers would
// change which program is the default.
let systemData;
before(() => {
  systemData = mkdtempSync(join(tmpdir(), "folvento-system-data-"));
  for (const name of readdirSync("/usr/share")) {
    if (name !== "applications") symlinkSync(join("/usr/share", name), join(systemData, name));
  }
});
after(() => rmSync(systemData, { recursive: true, force: true }));
const ownDataDirs = () => ({ XDG_DATA_DIRS: systemData });

// Runs one registration, answers its message box and returns what it said.
async function registrationRun(args, options = {}) {
  const program = startProgram(args, { ...options, env: { ...ownDataDirs(), ...options.env } });
  const dialog = await waitForWindow(program.child.pid);
  const text = await waitForWindowText(dialog, /Folvento|Conserva|No se pudo|No hay/);
  assert.deepEqual(listeningSocketsOf(program.child.pid), [], "no server in a registration run");
  assert.deepEqual(childrenOf(program.child.pid), [], "no browser view in a registration run");
  await pressKeys(dialog, "Return");
  const { code } = await program.exited;
  return { code, text, program };
}

describe("Open-with registration", () => {
  test("registers, refreshes and removes the desktop entry, and the desktop offers it for PDFs", async (t) => {
    const first = await registrationRun(["--registrar"]);
    const home = first.program.home;
    t.after(first.program.cleanup);
    assert.equal(first.code, 0);
    assert.match(first.text, /registrado para tu usuario/);
    const entryPath = join(home, "data", "applications", "folventopdf.desktop");
    const entry = readFileSync(entryPath, "utf8");
    assert.match(entry, /^Name=Folvento PDF$/m);
    assert.match(entry, /^MimeType=application\/pdf;$/m);
    assert.ok(entry.includes(`Exec="${join(buildDir, "bin", "FolventoPDF")}" %f`), entry);

    // The desktop's own lookup lists it among the programs for PDFs.
    const env = { ...process.env, ...ownDataDirs(), HOME: home, XDG_DATA_HOME: join(home, "data") };
    const { stdout } = await run("gio", ["mime", "application/pdf"], { env });
    assert.match(stdout, /folventopdf\.desktop/);

    const again = await registrationRun(["--registrar"], { home });
    assert.equal(again.code, 0);
    assert.ok(existsSync(entryPath));

    const removed = await registrationRun(["--quitar"], { home });
    assert.equal(removed.code, 0);
    assert.match(removed.text, /Se ha retirado el registro/);
    assert.equal(existsSync(entryPath), false);

    const nothing = await registrationRun(["--quitar"], { home });
    assert.equal(nothing.code, 1);
    assert.match(nothing.text, /No hay ning/);
  });

  test("offers the program for PDFs without taking the default from the one the desktop had", async (t) => {
    // A system folder of applications with one other PDF viewer, the default
    // only by the system's database, as on a desktop without a chosen one.
    const system = mkdtempSync(join(tmpdir(), "folvento-system-apps-"));
    t.after(() => rmSync(system, { recursive: true, force: true }));
    mkdirSync(join(system, "applications"));
    writeFileSync(join(system, "applications", "otro-visor.desktop"),
      "[Desktop Entry]\nType=Application\nName=Otro visor\nExec=/bin/true %f\nMimeType=application/pdf;\n");
    await run("update-desktop-database", [join(system, "applications")]);
    // Ahead of the system's other data, which the message box itself needs.
    const dataDirs = { XDG_DATA_DIRS: `${system}:${systemData}` };

    const registered = await registrationRun(["--registrar"], { env: dataDirs });
    t.after(registered.program.cleanup);
    assert.equal(registered.code, 0);
    const home = registered.program.home;
    const env = { ...process.env, ...dataDirs, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") };
    const defaultApp = async () => (await run("xdg-mime", ["query", "default", "application/pdf"], { env })).stdout.trim();
    assert.equal(await defaultApp(), "otro-visor.desktop");
    const gioDefault = async () => /^Default application for .*: (.*)$/m.exec((await run("gio", ["mime", "application/pdf"], { env })).stdout)?.[1];
    assert.equal(await gioDefault(), "otro-visor.desktop");
    assert.match((await run("gio", ["mime", "application/pdf"], { env })).stdout, /^\s+folventopdf\.desktop$/m, "listed for Open with");

    const removed = await registrationRun(["--quitar"], { home, env: dataDirs });
    assert.equal(removed.code, 0);
    assert.equal(await defaultApp(), "otro-visor.desktop");
    assert.doesNotMatch((await run("gio", ["mime", "application/pdf"], { env })).stdout, /folventopdf/);
  });

  test("a renamed executable is refused and writes nothing; other letter case is the same name", async (t) => {
    const folder = join(buildDir, "registration-test");
    mkdirSync(folder, { recursive: true });
    const renamed = join(folder, "visor");
    const otherCase = join(folder, "folventopdf");
    copyFileSync(join(buildDir, "bin", "FolventoPDF"), renamed);
    copyFileSync(join(buildDir, "bin", "FolventoPDF"), otherCase);
    await run("chmod", ["+x", renamed, otherCase]);

    const refused = await registrationRun(["--registrar"], { executablePath: renamed });
    t.after(refused.program.cleanup);
    assert.equal(refused.code, 1);
    assert.match(refused.text, /Conserva el nombre FolventoPDF antes de registrar/);
    assert.equal(existsSync(join(refused.program.home, "data", "applications")), false);

    const accepted = await registrationRun(["--registrar"], { executablePath: otherCase });
    t.after(accepted.program.cleanup);
    assert.equal(accepted.code, 0);
  });

  test("capital letters are not the option: the argument is taken as a file", async (t) => {
    const result = await registrationRun(["--REGISTRAR"]);
    t.after(result.program.cleanup);
    assert.equal(result.code, 1);
    assert.match(result.text, /No se pudo abrir el PDF/);
  });

  test("choosing Folvento PDF from the desktop's Open-with opens the PDF in the viewer", async (t) => {
    const registered = await registrationRun(["--registrar"]);
    t.after(registered.program.cleanup);
    const home = registered.program.home;
    const pdfPath = join(home, "Mis documentos", "factura de prueba.pdf");
    mkdirSync(join(home, "Mis documentos"));
    const pdf = await PDFDocument.create();
    pdf.addPage([600, 800]);
    writeFileSync(pdfPath, await pdf.save());

    const env = { ...process.env, ...ownDataDirs(), HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") };
    const launched = run("gio", ["launch", join(home, "data", "applications", "folventopdf.desktop"), pdfPath], { env });
    // The viewer's window shows the file's name as the page's start file.
    const { stdout } = await waitForViewerOf(pdfPath);
    assert.match(stdout, /FolventoPDF/);
    await launched.catch(() => {});
  });
});

// The viewer process started by the desktop, found by its first argument.
async function waitForViewerOf(pdfPath) {
  const end = Date.now() + 20000;
  for (;;) {
    const { stdout } = await run("pgrep", ["-a", "-f", "FolventoPDF"]).catch(() => ({ stdout: "" }));
    const line = stdout.split("\n").find((candidate) => candidate.endsWith(pdfPath));
    if (line) {
      const pid = Number(line.split(" ")[0]);
      const windowId = await waitForWindow(pid);
      await run("wmctrl", ["-i", "-c", windowId]);
      return { stdout: line };
    }
    if (Date.now() > end) throw new Error("the desktop did not start the viewer with the file");
    await sleep(200);
  }
}
