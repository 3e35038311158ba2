// Its own entry in the reader page, ahead of app.js: the PDF.js worker and the
// start file's request begin at once, not after app.js's import tree and the
// engine have loaded.

import { askForStartFile } from "./early-start-file.js";
import { startEarlyWorker } from "../comun/early-worker.js";

startEarlyWorker();
askForStartFile();
