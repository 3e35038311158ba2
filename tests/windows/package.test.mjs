// The Windows packages (tools/package-windows.sh): the zip's files, and the
// per-user installer run by Wine's msiexec in a private prefix: its files,
// Start-menu shortcut, uninstall entry and Open-with entry (the values that
// FolventoPDF.exe --registrar writes), and an uninstall that leaves nothing.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";
import { readShellLink } from "../lib/shell-link.mjs";
import { makeWinePrefix, runConfirmingMessageBox } from "../lib/wine.mjs";

const run = promisify(execFile);
const root = new URL("../..", import.meta.url).pathname;
const windowsBuild = process.env.FOLVENTO_WINDOWS_BUILD_DIR ?? path.join(root, "build-windows");
const version = JSON.parse(readFileSync(path.join(root, "package.json"), "utf8")).version;
const openWithKey = "HKCU\\Software\\Classes\\Applications\\FolventoPDF.exe";

const work = mkdtempSync(path.join(tmpdir(), "folvento-winpkg-"));
let prefix;
after(async () => {
  await prefix?.stop();
  rmSync(work, { recursive: true, force: true });
});

// Every path under the folder (relative, "/" separated), folders marked with a trailing "/".
function treeOf(folder) {
  const paths = [];
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    const relative = path.relative(folder, path.join(entry.parentPath ?? entry.path, entry.name));
    paths.push(entry.isDirectory() ? `${relative}/` : relative);
  }
  return paths.sort();
}

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

// IMAGE_FILE_MACHINE_AMD64 in the PE header.
function peMachine(file) {
  const bytes = readFileSync(file);
  return bytes.readUInt16LE(bytes.readUInt32LE(0x3c) + 4);
}

// Both hives as text, to search for anything left behind.
async function registryText() {
  const texts = [];
  for (const hive of ["HKCU", "HKLM"]) {
    const file = path.join(work, `${hive}.reg`);
    await prefix.wine(["reg", "export", hive, await prefix.windowsPath(file), "/y"]);
    texts.push(readFileSync(file).toString("utf16le"));
  }
  return texts.join("\n");
}

// Wine keeps the entry under HKLM even for a per-user install: both are read.
async function uninstallEntries() {
  const entries = [];
  for (const hive of ["HKCU", "HKLM"]) {
    const tree = (await prefix.registryTree(`${hive}\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall`)) ?? {};
    for (const [key, values] of Object.entries(tree)) {
      if (values.DisplayName?.[1] === "Folvento PDF") entries.push({ key, values });
    }
  }
  return entries;
}

describe("the Windows packages", () => {
  let zip, msi, unpacked, driveBefore, installDir, startMenu, productCode;

  before(async () => {
    const out = path.join(work, "out");
    const { stdout } = await run("bash", [path.join(root, "tools/package-windows.sh"), out], {
      env: { ...process.env, FOLVENTO_WINDOWS_BUILD_DIR: windowsBuild },
      maxBuffer: 16 * 1024 * 1024,
    });
    [zip, msi] = stdout.trim().split("\n").slice(-2);
    unpacked = path.join(work, "unpacked");
    mkdirSync(unpacked);
    await run("unzip", ["-q", zip, "-d", unpacked]);

    prefix = await makeWinePrefix(path.join(work, "prefix"));
    const users = path.join(prefix.env.WINEPREFIX, "drive_c", "users");
    const user = readdirSync(users).find((name) => name !== "Public");
    installDir = path.join(users, user, "AppData", "Local", "Programs", "Folvento PDF");
    startMenu = path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs");
    driveBefore = treeOf(path.join(prefix.env.WINEPREFIX, "drive_c"));
  });

  test("are named by the version, and the zip holds the x64 program with the x64 WebView2 loader and the licence notices", () => {
    assert.equal(path.basename(zip), `FolventoPDF-${version}-x64.zip`);
    assert.equal(path.basename(msi), `FolventoPDF-${version}-x64.msi`);
    assert.deepEqual(readdirSync(unpacked), [`FolventoPDF-${version}`]);
    const top = path.join(unpacked, `FolventoPDF-${version}`);
    const files = treeOf(top).filter((entry) => !entry.endsWith("/"));
    for (const file of [
      "FolventoPDF.exe",
      "WebView2Loader.dll",
      "copyright.txt",
      "licencias/WebView2.LICENSE.txt",
      "licencias/WebView2.NOTICE.txt",
      "licencias/vendor/pdfjs.LICENSE.txt",
      "licencias/vendor/pdf-lib.LICENSE.txt",
      "licencias/tools/fotos/jszip.LICENSE.txt",
      "licencias/vendor/ocr/tesseract.js.LICENSE.txt",
    ]) assert.ok(files.includes(file), `${file} missing from the zip`);
    // Only the program and its notices: no test programs, no fake loader.
    assert.deepEqual(files.filter((file) => !file.startsWith("licencias/")), ["FolventoPDF.exe", "WebView2Loader.dll", "copyright.txt"]);
    assert.equal(peMachine(path.join(top, "FolventoPDF.exe")), 0x8664);
    assert.equal(peMachine(path.join(top, "WebView2Loader.dll")), 0x8664);
    // The SDK's own loader and licence, as the build placed them.
    assert.equal(sha256(path.join(top, "WebView2Loader.dll")), sha256(path.join(windowsBuild, "bin", "WebView2Loader.dll")));
    assert.equal(sha256(path.join(top, "licencias/WebView2.LICENSE.txt")), sha256(path.join(windowsBuild, "bin", "licencias", "WebView2.LICENSE.txt")));
    assert.match(readFileSync(path.join(top, "copyright.txt"), "utf8"), /^Files: WebView2Loader\.dll$/m);
  });

  test("msiexec installs for the user alone: the zip's files, a Start-menu shortcut with the icon, an uninstall entry, the Open-with entry", async () => {
    await prefix.wine(["msiexec", "/i", await prefix.windowsPath(msi), "/qn"]);

    const top = path.join(unpacked, `FolventoPDF-${version}`);
    assert.deepEqual(treeOf(installDir), treeOf(top));
    for (const file of treeOf(top).filter((entry) => !entry.endsWith("/")))
      assert.equal(sha256(path.join(installDir, file)), sha256(path.join(top, file)), file);

    const exe = await prefix.windowsPath(path.join(installDir, "FolventoPDF.exe"));
    const shortcut = readShellLink(path.join(startMenu, "Folvento PDF.lnk"));
    assert.equal(shortcut.target, exe);
    assert.equal(shortcut.workingDir.replace(/\\$/, ""), path.win32.dirname(exe));
    const icon = await prefix.unixPath(shortcut.iconLocation);
    assert.equal(sha256(icon), sha256(path.join(windowsBuild, "packaging", "windows", "FolventoPDF.ico")));

    const entries = await uninstallEntries();
    assert.equal(entries.length, 1, JSON.stringify(entries));
    const { values } = entries[0];
    assert.equal(values.DisplayVersion[1], version);
    assert.equal(values.Publisher[1], "Folvento PDF");
    productCode = /^MsiExec\.exe \/X(\{[0-9A-F-]{36}\})$/i.exec(values.UninstallString[1])?.[1];
    assert.ok(productCode, values.UninstallString[1]);
    // Registered in the user's own installer data, not the machine's.
    const products = await prefix.registryTree("HKCU\\Software\\Microsoft\\Installer\\Products");
    assert.ok(Object.values(products).some((product) => product.ProductName?.[1] === "Folvento PDF"), JSON.stringify(products));

    assert.deepEqual(await prefix.registryTree(openWithKey), {
      "HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe": { FriendlyAppName: ["REG_SZ", "Folvento PDF"] },
      "HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe\\shell": {},
      "HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe\\shell\\open": {},
      "HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe\\shell\\open\\command": {
        "(Default)": ["REG_SZ", `"${exe}" "%1"`],
      },
      "HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe\\SupportedTypes": { ".pdf": ["REG_SZ", ""] },
    });
  });

  test("the installed Open-with entry is the one --registrar writes; --quitar removes it", { skip: !process.env.DISPLAY && "needs the test display" }, async () => {
    const installed = await prefix.registryTree(openWithKey);
    assert.ok(installed, "installed first");
    const program = path.join(installDir, "FolventoPDF.exe");
    assert.equal(await runConfirmingMessageBox(prefix, program, ["--quitar"]), 0);
    assert.equal(await prefix.registryTree(openWithKey), null);
    assert.equal(await runConfirmingMessageBox(prefix, program, ["--registrar"]), 0);
    assert.deepEqual(await prefix.registryTree(openWithKey), installed);
  });

  test("msiexec /x with the uninstall entry's code leaves nothing of the program: files, shortcut, icon, registry", async () => {
    assert.ok(productCode, "installed first");
    // A value the installer did not write (the shell keeps some under the
    // key too) goes with the key, as with --quitar.
    await prefix.wine(["reg", "add", `${openWithKey}\\DefaultIcon`, "/ve", "/d", "FolventoPDF.exe,0", "/f"]);
    await prefix.wine(["msiexec", "/x", productCode, "/qn"]);

    assert.equal(existsSync(installDir), false);
    assert.equal(existsSync(path.join(startMenu, "Folvento PDF.lnk")), false);
    const driveAfter = treeOf(path.join(prefix.env.WINEPREFIX, "drive_c"));
    const added = driveAfter.filter((entry) => !driveBefore.includes(entry));
    // Windows Installer may keep its own (empty) folders; nothing else stays.
    assert.deepEqual(added.filter((entry) => !entry.endsWith("/") || /folvento|\{[0-9a-f-]{36}\}/i.test(entry)), []);

    assert.deepEqual(await uninstallEntries(), []);
    const registry = await registryText();
    for (const trace of [/folvento/i, new RegExp(productCode.replace(/[{}]/g, "\\$&"), "i")]) {
      const lines = registry.split(/\r?\n/).filter((line) => trace.test(line));
      assert.deepEqual(lines, [], `${trace} left in the registry`);
    }
  });
});
