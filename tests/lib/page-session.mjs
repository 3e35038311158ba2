// The shared set-up of a page test file: one Chromium, one folvento-serve
// without a start file and, when asked, a temporary folder of fixtures made
// for the file; all of it removed after the file's tests.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before } from "node:test";

import { launchBrowser } from "./browser.mjs";
import { startServer } from "./serve.mjs";

// `ready` receives {browser, server, work, fixtures} once they exist;
// `makeFixtures(work)` gives the fixtures.
function pageSession(ready, { folderPrefix = "folvento-page-", makeFixtures } = {}) {
  const session = {};
  before(async () => {
    if (makeFixtures) {
      session.work = await mkdtemp(path.join(tmpdir(), folderPrefix));
      session.fixtures = await makeFixtures(session.work);
    }
    session.browser = await launchBrowser();
    session.server = await startServer();
    ready(session);
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.stop();
    if (session.work) await rm(session.work, { recursive: true, force: true });
  });
}

export { pageSession };
