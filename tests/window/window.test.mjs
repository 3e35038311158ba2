// The real viewer window (GTK + WebKitGTK) on the test display.
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import {
  childrenOf,
  closeByWindowManager,
  frameExtents,
  listeningSocketsOf,
  pressKeys,
  processAlive,
  waitForPageEvents,
  waitForPageShown,
  waitForWindowText,
  savePng,
  sleep,
  startProgram,
  waitForWindow,
  windowGeometry,
  windowsOf,
  buildDir,
} from "./window-harness.mjs";

let fixtures;
let fixtureFolder;
before(async () => {
  fixtureFolder = mkdtempSync(join(tmpdir(), "folvento-window-fixtures-"));
  fixtures = { "portada.pdf": join(fixtureFolder, "portada.pdf") };
  // Large black text near the top, so it shows in the window at fit-to-width.
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.HelveticaBold);
  const page = pdf.addPage([600, 800]);
  page.drawText("Folvento", { x: 40, y: 690, size: 80, font, color: rgb(0, 0, 0) });
  writeFileSync(fixtures["portada.pdf"], await pdf.save());
});
after(() => rmSync(fixtureFolder, { recursive: true, force: true }));

async function expectCleanExit(viewer) {
  const pid = viewer.child.pid;
  const helpers = childrenOf(pid);
  const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
  assert.deepEqual(outcome, { code: 0, signal: null }, JSON.stringify(viewer.output()));
  // The browser view's helper processes follow within a few seconds.
  const end = Date.now() + 10000;
  while (helpers.some(processAlive) && Date.now() < end) await sleep(200);
  for (const helper of helpers) assert.equal(processAlive(helper), false, `helper process ${helper} left running`);
  // Nothing but the browser view's data folder is kept.
  assert.deepEqual(readdirSync(join(viewer.home, "cache", "FolventoPDF")), ["WebView2"]);
}

// Descriptors (3 and up) of `pid` that a program it starts would inherit.
function inheritableDescriptorsOf(pid) {
  const O_CLOEXEC = 0o2000000;
  const open = [];
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    if (Number(fd) < 3) continue;
    try {
      const flags = parseInt(/^flags:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/fdinfo/${fd}`, "utf8"))[1], 8);
      if ((flags & O_CLOEXEC) === 0) open.push(`${fd} ${readlinkSync(`/proc/${pid}/fd/${fd}`)}`);
    } catch {
      // closed while we looked
    }
  }
  return open;
}

describe("the viewer window", () => {
  test("opens titled, sized and centred, shows page 1, and closes with ✕ through kwaCloseViewer", async (t) => {
    const viewer = startProgram([fixtures["portada.pdf"], "ignored-second-argument"]);
    t.after(viewer.cleanup);
    const windowId = await waitForWindow(viewer.child.pid);
    await waitForPageShown(windowId);
    await savePng(windowId, join(buildDir, "window-test.png"));

    const geometry = await windowGeometry(windowId);
    const frame = await frameExtents(windowId);
    assert.equal(geometry.WIDTH + frame.left + frame.right, 1060);
    assert.equal(geometry.HEIGHT + frame.top + frame.bottom, 780);
    assert.equal(geometry.X - frame.left, Math.floor((1600 - 1060) / 2));
    assert.equal(geometry.Y - frame.top, Math.floor((1000 - 780) / 2));
    // The page sets its own title; the window's stays fixed.
    assert.deepEqual(await windowsOf(viewer.child.pid, "Folvento PDF"), [windowId]);
    assert.equal(listeningSocketsOf(viewer.child.pid).length, 1);
    // The listener stays the host's: no helper process of the browser view holds it.
    assert.deepEqual(childrenOf(viewer.child.pid).flatMap(listeningSocketsOf), []);
    assert.deepEqual(inheritableDescriptorsOf(viewer.child.pid), [], "every descriptor of the host is close-on-exec");

    // Keyboard focus is in the page: Tab reaches the file chooser, then ✕.
    await pressKeys(windowId, "Tab", "Tab", "Return");
    await expectCleanExit(viewer);
  });

  test("closes on the window manager's close", async (t) => {
    const viewer = startProgram([]);
    t.after(viewer.cleanup);
    const windowId = await waitForWindow(viewer.child.pid);
    await sleep(1000);
    await closeByWindowManager(windowId);
    await expectCleanExit(viewer);
  });

  test("closes when a page posts cerrar with the right origin", async (t) => {
    const viewer = startProgram([fixtures["portada.pdf"]], { executable: "FolventoPDF-test" });
    t.after(viewer.cleanup);
    const startUrl = await viewer.firstLine();
    await waitForWindow(viewer.child.pid);
    const origin = new URL(startUrl).origin;
    const wrong = await fetch(new URL("cerrar", startUrl), { method: "POST", headers: { Origin: "http://localhost" } });
    assert.equal(wrong.status, 405);
    assert.ok(processAlive(viewer.child.pid));
    const right = await fetch(new URL("cerrar", startUrl), { method: "POST", headers: { Origin: origin } });
    assert.equal(right.status, 204);
    await expectCleanExit(viewer);
  });

  test("a bad start file shows only the message box, before any socket or window", async (t) => {
    const folder = mkdtempSync(join(tmpdir(), "folvento-bad-start-"));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    const notRegular = folder;
    const missing = join(folder, "no-existe.pdf");
    const cases = [
      // The system's own reason, in Spanish whatever the language (LANG=C.UTF-8 here).
      { path: missing, says: /No se pudo abrir el PDF: .*existe\.pdf: No existe el fichero/ },
      { path: notRegular, says: /Selecciona un archivo PDF de hasta 100 MB/ },
    ];
    for (const { path, says } of cases) {
      const viewer = startProgram([path]);
      t.after(viewer.cleanup);
      const dialogId = await waitForWindow(viewer.child.pid);
      const geometry = await windowGeometry(dialogId);
      assert.ok(geometry.WIDTH < 1000 && geometry.HEIGHT < 700, `a message box, not the viewer: ${JSON.stringify(geometry)}`);
      assert.deepEqual(listeningSocketsOf(viewer.child.pid), []);
      assert.deepEqual(childrenOf(viewer.child.pid), [], "no browser view was started");
      assert.match(await waitForWindowText(dialogId, says), says);
      await pressKeys(dialogId, "Return");
      const outcome = await Promise.race([viewer.exited, sleep(10000).then(() => ({ code: "timeout" }))]);
      assert.equal(outcome.code, 1);
    }
  });

  test("without a display the failure says so, not that the browser view is missing", async (t) => {
    const viewer = startProgram([], { env: { DISPLAY: "", WAYLAND_DISPLAY: "" } });
    t.after(viewer.cleanup);
    const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
    assert.equal(outcome.code, 1);
    // With no display even the message box falls back to the error stream.
    const { stderr } = viewer.output();
    assert.match(stderr, /No se pudo abrir la pantalla/);
    assert.doesNotMatch(stderr, /WebKitGTK/);
  });

  test("under a Spanish locale the system's own texts arrive in Spanish, with no English words of ours", async (t) => {
    // The machine need not have the locale installed: it is compiled for this test.
    const locales = mkdtempSync(join(tmpdir(), "folvento-locales-"));
    t.after(() => rmSync(locales, { recursive: true, force: true }));
    execFileSync("localedef", ["-i", "es_ES", "-f", "UTF-8", join(locales, "es_ES.UTF-8")]);
    const missing = join(locales, "no-existe.pdf");
    // No display: the message comes on the error stream, before any window.
    const viewer = startProgram([missing], {
      env: { DISPLAY: "", WAYLAND_DISPLAY: "", LOCPATH: locales, LANG: "es_ES.UTF-8", LC_ALL: "", LANGUAGE: "" },
    });
    t.after(viewer.cleanup);
    const outcome = await Promise.race([viewer.exited, sleep(15000).then(() => ({ code: "timeout" }))]);
    assert.equal(outcome.code, 1);
    assert.equal(viewer.output().stderr, `Folvento PDF: No se pudo abrir el PDF: ${missing}: No existe el fichero o el directorio\n`);
  });
});

// A download folder that cannot take the file, made with a small file system
// of its own (mounting needs root; as another user a folder without write
// permission stands in for the read-only one).
const isRoot = process.getuid() === 0;
function fillFolder(folder) {
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", folder]);
  try {
    execFileSync("dd", ["if=/dev/zero", `of=${join(folder, "relleno")}`, "bs=4k"], { stdio: "ignore" });
  } catch {
    // dd ends with "No space left on device", as intended
  }
}
function makeReadOnly(folder) {
  if (isRoot) execFileSync("mount", ["-t", "tmpfs", "-o", "ro,mode=0755", "tmpfs", folder]);
  else execFileSync("chmod", ["0555", folder]);
}

describe("a save the download folder cannot take", () => {
  const cases = [
    {
      what: "a full folder",
      prepare: fillFolder,
      reason: () => "No queda espacio en la carpeta de descargas.",
      says: /No se pudo guardar «portada\.docx»: No queda espacio en la carpeta de descargas\./,
      skip: !isRoot && "needs root to mount a small file system",
    },
    {
      what: "a read-only folder",
      prepare: makeReadOnly,
      reason: (folder) => `No se puede escribir en «${folder}».`,
      says: /No se pudo guardar «portada\.docx»: No se puede escribir en «\//,
    },
  ];
  for (const { what, prepare, reason, says, skip } of cases) {
    test(`${what} is reported to the page in Spanish, and no file is left`, { skip }, async (t) => {
      const home = mkdtempSync(join(tmpdir(), "folvento-window-"));
      const downloads = join(home, "Descargas");
      mkdirSync(downloads);
      mkdirSync(join(home, "config"));
      writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
      prepare(downloads);
      t.after(() => {
        // Lazily: a helper of the view that outlived a failed test may still hold it.
        if (isRoot) execFileSync("umount", ["--lazy", downloads]);
        else execFileSync("chmod", ["0755", downloads]);
        rmSync(home, { recursive: true, force: true, maxRetries: 5 });
      });
      const before = readdirSync(downloads);

      const viewer = startProgram([fixtures["portada.pdf"]], { executable: "FolventoPDF-test", home });
      t.after(viewer.cleanup);
      const windowId = await waitForWindow(viewer.child.pid);
      await waitForPageShown(windowId);
      // "Exportar Word": file chooser, ✕, the tools summary and its six links,
      // then "Exportar solo la tabla", "Imprimir", "Copiar PDF para compartir".
      await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", ...Array(10).fill("Tab"), "Return");
      const [event] = await waitForPageEvents(viewer, "folvento-descarga", 1);
      assert.deepEqual(event.detail, { name: "portada.docx", error: reason(downloads) });
      assert.match(await waitForWindowText(windowId, says), says);
      assert.deepEqual(readdirSync(downloads), before);
      await closeByWindowManager(windowId);
      await expectCleanExit(viewer);
    });
  }
});

// What a person sees on a fresh clone, on a machine without a screen: the
// build's own progress while it builds, then where the screenshot went.
test("tools/run.sh shows the build's progress, then runs the viewer and says where its screenshot is", async (t) => {
  const build = mkdtempSync(join(tmpdir(), "folvento-run-build-"));
  t.after(() => rmSync(build, { recursive: true, force: true }));
  const root = new URL("../..", import.meta.url).pathname;
  const { stdout } = await promisify(execFile)("bash", [join(root, "tools", "run.sh")], {
    env: { ...process.env, FOLVENTO_BUILD_DIR: build, DISPLAY: "", WAYLAND_DISPLAY: "" },
    maxBuffer: 64 * 1024 * 1024,
  });
  const lines = stdout.split("\n");
  const at = (pattern) => lines.findIndex((line) => pattern.test(line));
  const building = at(/^\[ *\d+%\] Building CXX object /);
  const linked = at(/^\[ *\d+%\] Linking CXX executable \S*bin\/FolventoPDF$/);
  const done = at(/^run: the viewer ran and closed; screenshot of its window: /);
  assert.ok(building >= 0 && linked > building && done > linked, stdout);
  assert.equal(at(/Built target/), -1, "only the parts being built are listed");
  const screenshot = lines[done].split(": ").at(-1);
  assert.equal(screenshot, join(build, "screenshot.png"));
  assert.deepEqual([...readFileSync(screenshot).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
});
