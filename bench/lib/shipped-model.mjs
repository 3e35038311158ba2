// The Spanish OCR model the pages get: the build's staged copy of the served
// tree, so native tesseract reads the very bytes the engine in the page does.
import { join } from "node:path";
import { buildDir } from "../../tests/lib/serve.mjs";

export const SHIPPED_MODEL = join(buildDir(), "host/assets/generated/served/vendor/ocr/spa.traineddata");
