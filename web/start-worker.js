// Its own entry in the reader page, ahead of app.js: the PDF.js worker starts
// at once, not after app.js's import tree and the engine have loaded.

import { startEarlyWorker } from "./early-worker.js";

startEarlyWorker();
