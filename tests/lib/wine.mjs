// A private Wine prefix for a test file, and the calls tests make into it:
// Windows paths, registry queries, and a program whose message box is
// confirmed the way a user does.
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The prefix is made, and its server settled, before any program starts: one
// made by a program's first start, beside other Wine programs, can come out
// without kernel32.
async function makeWinePrefix(folder) {
  const env = {
    ...process.env,
    WINEPREFIX: folder,
    WINEDEBUG: "-all",
    // Wine would otherwise copy the prefix's shortcuts into the menus of the
    // machine running the tests.
    WINEDLLOVERRIDES: "winemenubuilder.exe=d",
  };
  await run("wineboot", ["--init"], { env });
  await run("wineserver", ["--wait"], { env });

  const wine = (args, options = {}) => run("wine", args, { env, maxBuffer: 64 * 1024 * 1024, ...options });
  return {
    env,
    wine,
    windowsPath: async (unixPath) => (await run("winepath", ["-w", unixPath], { env })).stdout.trim(),
    unixPath: async (windowsPath) => (await run("winepath", ["-u", windowsPath], { env })).stdout.trim(),
    // The key with its subkeys as { "HKEY_…\\key": { name: [type, data] } }
    // ("(Default)" for the unnamed value), or null when the key is missing.
    registryTree: async (key) => {
      try {
        return parseRegQuery((await wine(["reg", "query", key, "/s"])).stdout);
      } catch {
        return null;
      }
    },
    stop: () => run("wineserver", ["-k"], { env }).catch(() => {}),
  };
}

function parseRegQuery(text) {
  const tree = {};
  let key = null;
  for (const line of text.replace(/\r/g, "").split("\n")) {
    if (/^HKEY_/.test(line)) tree[(key = line.trim())] = {};
    const value = /^ {4}(.*?) {4}(REG_[A-Z_]+)(?: {4}(.*))?$/.exec(line);
    if (value && key) tree[key][value[1]] = [value[2], value[3] ?? ""];
  }
  return tree;
}

// Runs a program that ends by showing a message box titled `title` (on the
// test display), presses the box's default button and resolves with the
// program's exit code.
async function runConfirmingMessageBox(prefix, program, args, title = "Folvento PDF", timeoutMs = 60000) {
  const child = spawn("wine", [program, ...args], { env: prefix.env, stdio: "ignore" });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  let box = null;
  for (const end = Date.now() + timeoutMs; !box; await sleep(200)) {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`]).catch(() => ({ stdout: "" }));
    box = stdout.split("\n").find(Boolean);
    if (!box && Date.now() > end) {
      child.kill();
      throw new Error(`${program}: no message box appeared`);
    }
  }
  await run("xdotool", ["windowactivate", "--sync", box]).catch(() => {});
  await run("xdotool", ["key", "Return"]);
  return exited;
}

export { makeWinePrefix, runConfirmingMessageBox };
