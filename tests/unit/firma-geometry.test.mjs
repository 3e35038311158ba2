// Element geometry of the edit-and-sign tool: the conversion from view units
// into a page's user space, through PDF.js's real page views, and the rules
// that size, place and fit elements on the displayed page.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { PAGE_KINDS, pageKinds } from "../fixtures/make-firma-fixtures.mjs";
import {
  TEXT,
  constrain,
  highlightBetween,
  movedCursor,
  pdfPlacement,
  pointInBox,
  signatureCrop,
  signaturePlacement,
  textPlacement,
} from "../../web/tools/firma/geometry.js";

const close = (actual, expected, what, tolerance = 1e-9) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected}`);

async function pageViews() {
  const doc = await pdfjs.getDocument({ data: await pageKinds(), verbosity: 0 }).promise;
  const views = [];
  for (let number = 1; number <= doc.numPages; number += 1) views.push((await doc.getPage(number)).getViewport({ scale: 1 }));
  await doc.destroy();
  return views;
}

describe("pdfPlacement through PDF.js page views", async () => {
  const views = await pageViews();
  const byName = (name) => views[PAGE_KINDS.findIndex((kind) => kind.name === name)];

  test("a text at view point (100, 50) on A4 turned each way", () => {
    const cases = [
      // [page, displayed W × H, anchor in user space, angle]
      ["giro 0", [595, 842], [100, 792], 0],
      ["giro 90", [842, 595], [50, 100], 90],
      ["giro 180", [595, 842], [495, 50], 180],
      ["giro 270", [842, 595], [545, 742], -90],
    ];
    for (const [name, [W, H], [x, y], angle] of cases) {
      const view = byName(name);
      assert.deepEqual([view.width, view.height], [W, H], `${name} view size`);
      const placed = pdfPlacement(view, 100, 50);
      close(placed.x, x, `${name} x`);
      close(placed.y, y, `${name} y`);
      close(placed.angle, angle, `${name} angle`);
      close(placed.unit, 1, `${name} unit`);
    }
  });

  test("a highlight on the page turned by 90 degrees covers user x 50–80, y 100–300", () => {
    // Anchored at its displayed bottom-left corner, (100, 50 + 30).
    const placed = pdfPlacement(byName("giro 90"), 100, 80);
    close(placed.x, 80, "x");
    close(placed.y, 100, "y");
    // Rotated 90° counter-clockwise about the anchor, 200 wide and 30 high:
    // its width runs up user y, its height towards smaller user x.
    const rad = (placed.angle * Math.PI) / 180;
    const far = [placed.x + 200 * Math.cos(rad) - 30 * Math.sin(rad), placed.y + 200 * Math.sin(rad) + 30 * Math.cos(rad)];
    close(far[0], 50, "far x");
    close(far[1], 300, "far y");
  });

  test("user unit 2: the view is twice the nominal size and one view unit is half a user unit", () => {
    const view = byName("unidad 2");
    assert.deepEqual([view.width, view.height], [1190, 1684]);
    const placed = pdfPlacement(view, 100, 50);
    close(placed.unit, 0.5, "unit");
    close(placed.angle, 0, "angle");
    close(placed.x, 50, "x");
    close(placed.y, 842 - 25, "y");
  });

  test("a visible box starting at 50, 50: the view's origin is the box's top-left corner", () => {
    const placed = pdfPlacement(byName("caja en 50, 50"), 0, 0);
    close(placed.x, 50, "x");
    close(placed.y, 892, "y");
  });
});

describe("placing elements on a W × H page", () => {
  // Widths as a browser would measure them: 7 units per character at size 14.
  const measure = (text, size) => (text.length * size) / 2;

  test("signature boxes: at most the chosen width and 80 high, small drawings enlarged, pushed inside", () => {
    const cases = [
      // [crop w × h, largest width, point, expected box]
      [[612, 112], 130, { x: 10, y: 10 }, { x: 10, y: 10, width: 130, height: (112 * 130) / 612 }],
      [[30, 30], 130, { x: 10, y: 10 }, { x: 10, y: 10, width: 80, height: 80 }],
      [[612, 112], 130, { x: 590, y: 840 }, { x: 595 - 130, y: 842 - (112 * 130) / 612, width: 130, height: (112 * 130) / 612 }],
    ];
    for (const [[w, h], size, point, expected] of cases) {
      const box = signaturePlacement(point, w, h, size, 595, 842);
      for (const side of ["x", "y", "width", "height"]) close(box[side], expected[side], `${w}×${h} ${side}`);
    }
    close(signaturePlacement({ x: 0, y: 0 }, 612, 112, 130, 595, 842).height, 23.79, "the Part's 23.79", 0.005);
  });

  test("text: baseline kept off the bottom and the top, start kept off the right edge, too wide refused", () => {
    assert.deepEqual(textPlacement({ x: 100, y: 842 }, 70, 19, 595, 842), { x: 100, y: 842 - 5.7 });
    assert.deepEqual(textPlacement({ x: 100, y: 2 }, 70, 19, 595, 842), { x: 100, y: 19 });
    assert.deepEqual(textPlacement({ x: 590, y: 100 }, 70, 14, 595, 842), { x: 595 - 70 - 3, y: 100 });
    // Exactly as wide as the page still fits, starting at 0.
    assert.deepEqual(textPlacement({ x: 300, y: 100 }, 595, 14, 595, 842), { x: 0, y: 100 });
    assert.throws(() => textPlacement({ x: 0, y: 100 }, 595.5, 14, 595, 842), { message: TEXT.tooLong });
  });

  test("constrain clamps each kind's box inside the page and refuses boxes larger than the page", () => {
    const text = { x: 580, y: 841, text: "abcdefghij", size: 14 };
    // 70 wide; 18.2 high with the baseline 14 below its top.
    assert.deepEqual(constrain(text, 595, 842, measure), { ...text, x: 525, y: 842 - 18.2 + 14 });
    assert.deepEqual(constrain({ ...text, x: -5, y: 3 }, 595, 842, measure), { ...text, x: 0, y: 14 });
    const box = { x: 590, y: -4, width: 100, height: 30, highlight: true };
    assert.deepEqual(constrain(box, 595, 842, measure), { ...box, x: 495, y: 0 });
    assert.throws(() => constrain({ ...box, width: 596 }, 595, 842, measure), { message: TEXT.tooBig });
    assert.throws(() => constrain({ ...text, size: 19, text: "x".repeat(63) }, 595, 842, measure), { message: TEXT.tooBig });
  });

  test("highlight corners in any order; under 3 units apart either way refused", () => {
    assert.deepEqual(highlightBetween({ x: 300, y: 80 }, { x: 100, y: 50 }), { x: 100, y: 50, width: 200, height: 30, highlight: true });
    assert.throws(() => highlightBetween({ x: 100, y: 50 }, { x: 102, y: 150 }), { message: TEXT.tooClose });
    assert.throws(() => highlightBetween({ x: 100, y: 50 }, { x: 300, y: 52.9 }), { message: TEXT.tooClose });
  });

  test("signature crop: the ink with 6 pixels around it, inside the pad; no ink or a scratch refused", () => {
    assert.deepEqual(signatureCrop({ left: 20.4, top: 30.6, right: 200.2, bottom: 90.5 }), { left: 14, top: 24, width: 193, height: 73 });
    assert.deepEqual(signatureCrop({ left: 2, top: 1, right: 639, bottom: 219 }), { left: 0, top: 0, width: 640, height: 220 });
    for (const ink of [null, { left: 10, top: 10, right: 18, bottom: 18 }]) {
      assert.throws(() => signatureCrop(ink), { message: TEXT.noSignature });
    }
    // A diagonal of exactly 12 pixels is enough.
    assert.ok(signatureCrop({ left: 0, top: 0, right: 12, bottom: 0 }));
  });

  test("points from the pointer and the keyboard cursor stay on the page", () => {
    const box = { left: 40, top: 100, width: 390, height: 552 };
    assert.deepEqual(pointInBox(40 + 195, 100 + 276, box, 595, 842), { x: 297.5, y: 421 });
    assert.deepEqual(pointInBox(0, 1000, box, 595, 842), { x: 0, y: 842 });
    assert.deepEqual(movedCursor(null, "ArrowRight", false, 595, 842), { x: 307.5, y: 421 });
    assert.deepEqual(movedCursor({ x: 5, y: 5 }, "ArrowUp", false, 595, 842), { x: 5, y: 0 });
    assert.deepEqual(movedCursor({ x: 5, y: 5 }, "ArrowLeft", true, 595, 842), { x: 4, y: 5 });
    assert.deepEqual(movedCursor(null, "Enter", false, 595, 842), { x: 297.5, y: 421 });
  });
});
