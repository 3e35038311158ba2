// Runs the headless asset server fixture (bin/folvento-serve of a build) for tests.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

const START_TIMEOUT_MS = 15000;

function buildDir() {
  return process.env.FOLVENTO_BUILD_DIR || "/work/main/build";
}

// Starts the server, optionally with a start file, and resolves once it has
// printed its start URL. `exited` resolves with the exit code.
async function startServer(startFile) {
  const program = path.join(buildDir(), "bin", "folvento-serve");
  const args = startFile === undefined ? [] : [startFile];
  const child = spawn(program, args, { stdio: ["pipe", "pipe", "pipe"] });
  let errorText = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => {
    errorText += text;
  });
  const exited = new Promise((resolve) => {
    child.once("exit", (code, signal) => resolve(code ?? signal));
  });

  const lines = createInterface({ input: child.stdout });
  let timer;
  const url = await new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${program} printed no start URL in time`)), START_TIMEOUT_MS);
    lines.once("line", resolve);
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`${program} ended (${code}) before its URL: ${errorText}`)));
  }).finally(() => clearTimeout(timer));
  lines.close();
  // Later output is not needed, but the pipe must keep draining.
  child.stdout.resume();

  async function stop() {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    return exited;
  }

  return { url, exited, stop, stderr: () => errorText, process: child };
}

export { buildDir, startServer };
