// The Debian package, as a user meets it: built, installed with apt, started
// from the applications' own place, sharing a copy that outlives it, checked
// by the distribution's validators, then removed without a trace. It changes the system, so it runs only as
// root or with passwordless sudo (CI runs it as root on a throw-away machine).
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { PDFDocument, StandardFonts, rgb } from "pdf-lib";
import {
  closeByWindowManager,
  pressKeys,
  processAlive,
  readClipboard,
  sleep,
  startProgram,
  waitForClipboard,
  waitForPageShown,
  waitForWindow,
  waitForWindowText,
  windowProperties,
} from "./window-harness.mjs";

const run = promisify(execFile);
const root = new URL("../..", import.meta.url).pathname;
const appId = "es.folvento.FolventoPDF";
const packageBuild = process.env.FOLVENTO_PACKAGE_BUILD_DIR ?? join(root, "build", "package");
// The two programs; every other file is data.
const programs = ["/usr/bin/FolventoPDF", "/usr/bin/folvento-portapapeles"];
// What lintian says of the package, informational tags included: the licence
// notices are shipped on purpose, and the word is inside a bundled library's code.
const EXPECTED_TAGS = ["extra-license-file", "spelling-error-in-binary"];

function privilege() {
  if (process.getuid() === 0) return [];
  try {
    execFileSync("sudo", ["-n", "true"], { stdio: "ignore" });
    return ["sudo", "-n"];
  } catch {
    return null;
  }
}
const asRoot = privilege();

// Processes whose executable is `path`.
function processesRunning(path) {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .filter((entry) => {
      try {
        return readlinkSync(`/proc/${entry}/exe`) === path;
      } catch {
        return false;  // gone meanwhile, or not ours to read
      }
    })
    .map(Number);
}

// The first visible window with this title, whichever process owns it.
async function waitForTitledWindow(title, timeoutMs = 30000) {
  for (const end = Date.now() + timeoutMs; ; ) {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`]).catch(() => ({ stdout: "" }));
    const [found] = stdout.split("\n").filter(Boolean);
    if (found) return found;
    if (Date.now() > end) throw new Error(`no window titled «${title}»`);
    await sleep(150);
  }
}

async function system(...command) {
  const [program, ...args] = [...asRoot, ...command];
  return run(program, args, { env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" }, maxBuffer: 16 * 1024 * 1024 });
}
const installed = () => {
  try {
    const status = execFileSync("dpkg-query", ["-W", "-f=${Status}", "folvento-pdf"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    return status === "install ok installed";
  } catch {
    return false;
  }
};
// Another session may hold the dpkg lock for a while; apt waits for it.
const apt = (...args) => system("apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q", ...args);

describe("the Debian package", { skip: asRoot === null && "needs root or passwordless sudo to install a package" }, () => {
  let folder;
  let deb;
  let pdf;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "folvento-package-"));
    const { stdout } = await run("bash", [join(root, "tools", "package.sh"), folder], {
      maxBuffer: 64 * 1024 * 1024,
      env: { ...process.env, FOLVENTO_PACKAGE_BUILD_DIR: packageBuild },
    });
    deb = stdout.trim().split("\n").at(-1);
    const document = await PDFDocument.create();
    const font = await document.embedFont(StandardFonts.HelveticaBold);
    document.addPage([600, 800]).drawText("Folvento", { x: 40, y: 690, size: 80, font, color: rgb(0, 0, 0) });
    pdf = join(folder, "instalado.pdf");
    writeFileSync(pdf, await document.save());
  });
  after(async () => {
    if (installed()) await apt("purge", "folvento-pdf");
    rmSync(folder, { recursive: true, force: true });
  });

  test("is named after its version, lintian finds only the expected notes, and it asks only for runtime libraries", async () => {
    const { stdout: version } = await run(join(packageBuild, "bin", "FolventoPDF"), ["--version"]);
    assert.equal(deb, join(folder, `folvento-pdf_${version.trim().split(" ").at(-1)}_amd64.deb`));
    const { stdout: tags } = await run("lintian", ["-I", "--tag-display-limit", "0", deb]).catch((failure) => failure);
    const found = tags.split("\n").filter((line) => /^[EWI]: /.test(line));
    assert.deepEqual([...new Set(found.map((line) => line.split(" ")[2]))].sort(), EXPECTED_TAGS, found.join("\n"));
    const { stdout: depends } = await run("dpkg-deb", ["-f", deb, "Depends"]);
    assert.match(depends, /libwebkit2gtk-4\.1-0/);
    assert.match(depends, /libgtk-3-0/);
    assert.doesNotMatch(depends, /-dev\b|cmake|nodejs|npm/);
  });

  test("holds its programs executable, every other file readable, and no empty folder", async () => {
    const { stdout } = await run("dpkg-deb", ["--contents", deb], { maxBuffer: 16 * 1024 * 1024 });
    // "-rwxr-xr-x root/root 43120 2026-12-30 22:24 ./usr/bin/folvento-portapapeles"
    const entries = stdout.trim().split("\n").map((line) => {
      const [mode, owner, , , , path] = line.split(/\s+/);
      return { mode, owner, path: path.replace(/^\./, "").replace(/\/$/, "") };
    });
    const wrong = entries.filter(({ mode, owner, path }) => {
      const wanted = mode.startsWith("d") ? "drwxr-xr-x" : programs.includes(path) ? "-rwxr-xr-x" : "-rw-r--r--";
      return mode !== wanted || owner !== "root/root";
    });
    assert.deepEqual(wrong, []);
    for (const program of programs) assert.ok(entries.some(({ path }) => path === program), program);
    const folders = entries.filter(({ mode }) => mode.startsWith("d")).map(({ path }) => path);
    const empty = folders.filter((path) => path !== "" && !entries.some((entry) => entry.path.startsWith(`${path}/`)));
    assert.deepEqual(empty, []);
  });

  test("installs with apt, runs from the menu's entry with its icon, validates, refuses a per-user entry, and leaves nothing when removed", async (t) => {
    if (installed()) await apt("purge", "folvento-pdf");
    await apt("install", "--no-install-recommends", deb);
    assert.ok(installed());
    const { stdout: listing } = await run("dpkg-query", ["-L", "folvento-pdf"]);
    // Its own files; the folders it shares with other packages stay when it goes.
    const files = listing.split("\n").filter((path) => path.startsWith("/") && existsSync(path) && !statSync(path).isDirectory());
    const entry = `/usr/share/applications/${appId}.desktop`;
    for (const path of [
      "/usr/bin/FolventoPDF",
      "/usr/bin/folvento-portapapeles",
      "/usr/share/man/man1/folvento-portapapeles.1.gz",
      entry,
      `/usr/share/metainfo/${appId}.metainfo.xml`,
      `/usr/share/icons/hicolor/scalable/apps/${appId}.svg`,
      ...[16, 22, 24, 32, 48, 64, 128, 256].map((size) => `/usr/share/icons/hicolor/${size}x${size}/apps/${appId}.png`),
      "/usr/share/doc/folvento-pdf/copyright",
      "/usr/share/doc/folvento-pdf/licencias/vendor/pdfjs.LICENSE.txt",
      "/usr/share/man/man1/FolventoPDF.1.gz",
    ]) assert.ok(files.includes(path), `${path} not installed`);

    for (const path of files) assert.equal(statSync(path).mode & 0o7777, programs.includes(path) ? 0o755 : 0o644, path);

    await run("desktop-file-validate", [entry]);
    await run("appstreamcli", ["validate", "--no-net", `/usr/share/metainfo/${appId}.metainfo.xml`]);
    const desktop = await run("cat", [entry]);
    for (const line of ["Name=Folvento PDF", "Categories=Office;Viewer;", "MimeType=application/pdf;", "StartupWMClass=FolventoPDF", `Icon=${appId}`])
      assert.match(desktop.stdout, new RegExp(`^${line.replace(/[.;]/g, "\\$&")}$`, "m"));
    // The desktop's own lookup, after the package's triggers, offers it for PDFs.
    const { stdout: handlers } = await run("gio", ["mime", "application/pdf"]);
    assert.match(handlers, new RegExp(`${appId}\\.desktop`));

    // Started the way a menu or file manager starts it: through the entry's Exec line.
    const launcher = startProgram(["launch", entry, pdf], { executablePath: "/usr/bin/gio" });
    t.after(launcher.cleanup);
    const windowId = await waitForTitledWindow("Folvento PDF");
    const { stdout: pid } = await run("xdotool", ["getwindowpid", windowId]);
    t.after(() => processAlive(Number(pid)) && process.kill(Number(pid), "SIGKILL"));
    assert.equal(readlinkSync(`/proc/${Number(pid)}/exe`), "/usr/bin/FolventoPDF");
    await waitForPageShown(windowId);
    const properties = await windowProperties(windowId);
    assert.equal(properties.wmClass, 'WM_CLASS(STRING) = "FolventoPDF", "FolventoPDF"');
    assert.ok(properties.iconSizes.includes("48x48"), properties.iconSizes.join(" "));

    // "Copiar PDF para compartir" from the keyboard (the reader's tab order:
    // file chooser, ✕, the tools summary and its six links, "Exportar solo la
    // tabla", "Imprimir", then this button), then closed: the installed keeper
    // goes on offering the copy, as no clipboard manager runs here.
    await pressKeys(windowId, "Tab", "Tab", "Tab", "Return", ...Array(9).fill("Tab"), "Return");
    const uriList = await waitForClipboard("text/uri-list");
    await closeByWindowManager(windowId);
    for (const end = Date.now() + 15000; processAlive(Number(pid)) && Date.now() < end; ) await sleep(100);
    assert.equal(processAlive(Number(pid)), false);
    const keepers = processesRunning("/usr/bin/folvento-portapapeles");
    t.after(() => keepers.filter(processAlive).forEach((keeper) => process.kill(keeper, "SIGKILL")));
    assert.equal(keepers.length, 1, "the installed keeper offers the copy");
    assert.equal(await readClipboard("text/uri-list"), uriList);
    assert.deepEqual(readFileSync(fileURLToPath(uriList.trim())), readFileSync(pdf));
    // Another program's copy ends it, before its file goes with the package.
    const other = execFile("xclip", ["-selection", "clipboard", "-i", "-loops", "1"]);
    other.stdin.end("otra cosa");
    for (const end = Date.now() + 10000; keepers.some(processAlive) && Date.now() < end; ) await sleep(100);
    assert.equal(keepers.some(processAlive), false);
    // Pasted once, which also ends xclip's one round of offering it.
    assert.equal(await readClipboard("UTF8_STRING"), "otra cosa");

    // The packaged entry already offers it: a per-user one would list it twice.
    const registration = startProgram(["--registrar"], { executablePath: "/usr/bin/FolventoPDF" });
    t.after(registration.cleanup);
    const dialog = await waitForWindow(registration.child.pid);
    assert.match(await waitForWindowText(dialog, /instalado/), /ya est. instalado/);
    await pressKeys(dialog, "Return");
    assert.equal((await registration.exited).code, 1);
    assert.equal(existsSync(join(registration.home, "data", "applications", "folventopdf.desktop")), false);

    await apt("purge", "folvento-pdf");
    assert.equal(installed(), false);
    assert.deepEqual(files.filter((path) => existsSync(path)), []);
    assert.equal(existsSync("/usr/share/doc/folvento-pdf"), false);
    const { stdout: after } = await run("gio", ["mime", "application/pdf"]);
    assert.doesNotMatch(after, new RegExp(appId));
  });
});
