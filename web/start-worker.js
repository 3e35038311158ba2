// Its own entry in the reader page, ahead of app.js: the PDF.js worker then
// starts as soon as the engine has loaded, not after app.js's whole import tree.

import { startWorkerEarly } from "./pdf-engine.js";

startWorkerEarly();
