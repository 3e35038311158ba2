// The camera: opens a stream into the preview when asked, hands over a frame
// as a JPEG photo on "Capturar hoja", and stops every track on closing.

const TEXT = {
  noCamera: "No se pudo abrir la cámara. Puedes añadir fotos guardadas en el ordenador.",
  captureName: "Captura de la cámara.jpg",
};

const CAPTURE_QUALITY = 0.92;
// Asked with no size, browsers give 640 × 480; the camera's best up to 4K is
// asked instead, and a camera gives the nearest it has.
const BEST = { video: { width: { ideal: 3840 }, height: { ideal: 2160 } }, audio: false };
const ANY = { video: true, audio: false };
// Refusals by the user or the page's setting; any other failure of the sized
// request is tried again without a size.
const REFUSED = ["NotAllowedError", "SecurityError"];

async function askForStream() {
  try {
    return await navigator.mediaDevices.getUserMedia(BEST);
  } catch (error) {
    if (REFUSED.includes(error?.name)) throw error;
    return navigator.mediaDevices.getUserMedia(ANY);
  }
}

function stopTracks(media) {
  for (const track of media.getTracks()) track.stop();
}

// `elements`: the open button, the box around the preview, the video, the
// capture and close buttons. `isBusy()` says whether the page is locked,
// `onPhoto(file)` takes a captured frame, `report(text)` shows a failure and
// `withdraw(text)` takes it back from the status line if it still shows.
function createCamera({ open, box, preview, capture, close }, { signal, isBusy, onPhoto, report, withdraw }) {
  let stream = null;
  // Counts closings: a stream granted after the camera was closed (or the
  // page left) while the browser was asking is stopped at once.
  let generation = 0;

  async function openCamera() {
    if (stream) return;
    const asked = generation;
    open.disabled = true;
    try {
      const granted = await askForStream();
      if (asked !== generation || stream) {
        // Closed or left meanwhile (or opened twice): nobody will show this one.
        stopTracks(granted);
        return;
      }
      stream = granted;
      preview.srcObject = granted;
      box.hidden = false;
      // An earlier refusal no longer holds.
      withdraw(TEXT.noCamera);
    } catch {
      report(TEXT.noCamera);
    } finally {
      open.disabled = isBusy();
    }
  }

  function closeCamera() {
    generation++;
    if (stream) stopTracks(stream);
    stream = null;
    preview.srcObject = null;
    box.hidden = true;
  }

  async function captureFrame() {
    if (!preview.videoWidth) return;
    const frame = document.createElement("canvas");
    frame.width = preview.videoWidth;
    frame.height = preview.videoHeight;
    frame.getContext("2d").drawImage(preview, 0, 0, frame.width, frame.height);
    const photo = await new Promise((resolve) => frame.toBlob(resolve, "image/jpeg", CAPTURE_QUALITY));
    if (photo) await onPhoto(new File([photo], TEXT.captureName, { type: photo.type }));
  }

  open.addEventListener("click", openCamera, { signal });
  capture.addEventListener("click", captureFrame, { signal });
  close.addEventListener("click", closeCamera, { signal });
  return { close: closeCamera };
}

export { createCamera };
